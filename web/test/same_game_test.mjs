// One game in both hosts: the same scripted session played by the desktop build headless and by
// the page in headless Chromium must give the same log lines, the same stored values and the
// same UI. The session: a fresh profile starts in play, buys three upgrades by tapping them, and
// stops at 45 s; an hour later it starts again, the welcome-back panel offers the earnings while
// away, COLLECT is tapped, and the UI is taken at 10 s.
//
//   node web/test/same_game_test.mjs SITE_DIR DESKTOP_BINARY [OUT_DIR]
//
// The page plays it as a scripted page (?script=1): the frame clock and fixed steps of 1/60 s
// that a headless desktop run has, driven step by step from here. Ends with "N passed, N failed".
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

import { checks, launchChromium, openPhone, serve, waitFirstFrame, waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const desktop = resolve(process.argv[3] || "build/digsite");
const out = resolve(process.argv[4] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });

// The desktop's default window size, which the page gets as a 540 x 960 CSS px screen at one
// device pixel per CSS pixel.
const W = 540, H = 960;
const AWAY = 3600;
// Visit one: taps (window pixels from the top-left, game seconds) on SPEED, DIGGER and
// EARNING, then the end. Visit two: COLLECT on the welcome-back panel, then the UI.
const FIRST = { taps: [[95, 865, 20], [270, 865, 25], [445, 865, 30]], seconds: 45 };
// COLLECT stands in the middle of its panel: with no consent given, no advert is offered and
// COLLECT X2 is hidden.
const SECOND = { taps: [[270, 590, 3]], dumpAt: 10 };

const firstDifference = (a, b) => {
  for (let i = 0; i < Math.max(a.length, b.length); i++)
    if (a[i] !== b[i]) return `line ${i + 1}: desktop ${JSON.stringify(a[i])}, page ${JSON.stringify(b[i])}`;
  return "";
};

const work = mkdtempSync(join(tmpdir(), "digsite-same-"));

// --- the two builds' library graphs --------------------------------------------------------------
// The game's libraries link each other alike in both builds (cmake --graphviz of each build).
const GAME_LIBS = ["platform", "progress", "digging", "construction", "ads", "scenes", "content",
                   "frontend", "session"];
function libraryEdges(buildDir) {
  const dot = join(mkdtempSync(join(work, "graph-")), "libraries.dot");
  execFileSync("cmake", [`--graphviz=${dot}`, "."], { cwd: buildDir, stdio: "ignore" });
  const text = readFileSync(dot, "utf8");
  const names = new Map([...text.matchAll(/"(node\d+)" \[ label = "([^"\\]+)/g)].map((m) => [m[1], m[2]]));
  return [...text.matchAll(/"(node\d+)" -> "(node\d+)"/g)]
    .map((m) => [names.get(m[1]), names.get(m[2])])
    .filter(([a, b]) => GAME_LIBS.includes(a) && GAME_LIBS.includes(b))
    .map(([a, b]) => `${a} -> ${b}`).sort();
}
const desktopEdges = libraryEdges(dirname(desktop));
const pageEdges = libraryEdges(resolve(site, ".."));
check("the browser build links the game's libraries as the desktop does",
      desktopEdges.length > 0 && firstDifference(desktopEdges, pageEdges) === "",
      `${desktopEdges.length} edges; ${firstDifference(desktopEdges, pageEdges)}`);

// --- the desktop, headless --------------------------------------------------------------------
const profile = join(work, "desktop");
const run = (args, dir = profile) => execFileSync(desktop, ["--headless", "--profile", dir,
                                                          "--start-scene", "GamePlay", ...args],
                                                 { stdio: ["ignore", "ignore", "pipe"] });
const tapArgs = (taps) => taps.flatMap(([x, y, at]) => ["--tap", `${x},${y}@${at}`]);
run([...tapArgs(FIRST.taps), "--seconds", String(FIRST.seconds), "--log", join(work, "d1.log")]);
run([...tapArgs(SECOND.taps), "--away", String(AWAY), "--ui-dump", join(work, "d2.json"),
     "--at", String(SECOND.dumpAt), "--log", join(work, "d2.log")]);
const logLines = (file) => readFileSync(file, "utf8").split("\n").filter((l) => l.length > 0);
const desktopLog = [...logLines(join(work, "d1.log")), ...logLines(join(work, "d2.log"))];
const desktopDump = JSON.parse(readFileSync(join(work, "d2.json"), "utf8"));
const storeRows = (file) => JSON.parse(execFileSync(
  "sqlite3", ["-json", file, "SELECT key, type, value FROM prefs ORDER BY key"], { encoding: "utf8" })
  || "[]");
const desktopStore = storeRows(join(profile, "prefs.sqlite3"));

// --- the two held together ----------------------------------------------------------------------
const rows = (s) => s.map((r) => `${r.key}=${r.type}:${r.value}`);
const shape = (d) => d.elements.map((e) => `${e.path}|${e.kind}|${e.text ?? ""}|${e.pressable ?? ""}`);
function compare(what, desktopRun, pageRun) {
  const { log: dl, store: ds, dump: dd } = desktopRun;
  const { log: pl, store: ps, dump: pd } = pageRun;
  check(`${what}: the same log lines`, firstDifference(dl, pl) === "",
        `${dl.length} lines; ${firstDifference(dl, pl)}`);
  check(`${what}: the same stored values`, firstDifference(rows(ds), rows(ps)) === "",
        `${ds.length} keys; ${firstDifference(rows(ds), rows(ps))}`);
  check(`${what}: the same UI: scene, moment and dialogs`,
        dd.scene === pd.scene && dd.frame === pd.frame &&
          JSON.stringify(dd.dialogs) === JSON.stringify(pd.dialogs),
        `desktop ${dd.scene} frame ${dd.frame}, page ${pd.scene} frame ${pd.frame}`);
  check(`${what}: the same UI: elements, texts and what takes taps`,
        firstDifference(shape(dd), shape(pd)) === "",
        `${dd.elements.length} elements; ${firstDifference(shape(dd), shape(pd))}`);
  const off = [];
  dd.elements.forEach((e, i) => {
    const p = pd.elements[i];
    if (!p) return;
    for (const k of ["x", "y", "w", "h"])
      if (Math.abs(e.rect[k] - p.rect[k]) > 1) off.push(`${e.path}.${k} ${e.rect[k]} / ${p.rect[k]}`);
  });
  check(`${what}: the same UI: rectangles within a pixel`, off.length === 0, off.slice(0, 5).join("; "));
}

// --- the page, scripted -------------------------------------------------------------------------
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-chromium-")));
const consoleLines = [];
const { page, errors } = await openPhone(browser, W, H, 1, consoleLines);
page.lines = consoleLines;

// Plays taps and an end moment in the page as the desktop's headless loop does: taps whose
// moment has come before the step, then the step; taps and `end` (--at or --seconds) are the
// run's unscaled time, which goes on while the game is paused. Then the store is written and
// handed to IndexedDB.
async function visit(query, { taps, end }, pg = page) {
  pg.lines.length = 0;
  await pg.goto(base + "?script=1&start=GamePlay" + query, { waitUntil: "load" });
  await waitFirstFrame(pg);
  await waitScene(pg, "GamePlay", 60);
  const dump = await pg.evaluate(async (taps, end) => {
    for (const [x, y, at] of taps) {
      Module._digsite_run_to(at, 1);
      Module._digsite_press(x, y);
    }
    Module._digsite_run_to(end, 1);
    const ui = Module.UTF8ToString(Module._digsite_ui_dump());
    const before = Module.digsiteStoreWrites || 0;
    Module._digsite_save();
    while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 20));
    return JSON.parse(ui);
  }, taps, end);
  // The game's own lines, "level<TAB>text", as the desktop's --log file has them.
  const log = pg.lines.map((l) => l.replace(/^\d+x\d+ \w+: /, ""))
                          .filter((l) => /^(debug|info|warning|error)\t/.test(l));
  return { log, dump };
}

const first = await visit("", { taps: FIRST.taps, end: FIRST.seconds });
const second = await visit(`&away=${AWAY}`, { taps: SECOND.taps, end: SECOND.dumpAt });
const pageLog = [...first.log, ...second.log];
const pageDump = second.dump;
const storeFile = join(work, "page.sqlite3");
writeFileSync(storeFile, Buffer.from(await page.evaluate(
  () => Array.from(FS.readFile("/prefs/prefs.sqlite3")))));
const pageStore = storeRows(storeFile);
compare("an hour away", { log: desktopLog, store: desktopStore, dump: desktopDump },
        { log: pageLog, store: pageStore, dump: pageDump });
check("an absence was paid and collected",
      desktopLog.some((l) => l.includes("Earnings while away")) &&
        desktopLog.some((l) => l.includes("Welcome back: collected")),
      desktopLog.filter((l) => /Earnings while away|Welcome back/.test(l)).join(" | "));
await page.screenshot({ path: join(out, "same-game-page.png") });

// --- a player's page: the system clock, an hour away, COLLECT by touch -----------------------
// The page's clock is moved on by overriding Date.now before the game loads (the shift lives in
// the page's localStorage, so that it holds across a reload); a freeze also moves performance.now,
// the clock that counts a pause within the page, which a mere clock correction leaves alone.
const playerLines = [];
const player = await openPhone(browser, 390, 844, 2, playerLines);
await player.page.evaluateOnNewDocument(() => {
  const real = Date.now.bind(Date);
  Date.now = () => real() + Number(localStorage.getItem("digsite-test-clock-shift") || 0);
  const realNow = performance.now.bind(performance);
  performance.now = () =>
    realNow() + Number(localStorage.getItem("digsite-test-pause-shift") || 0);
});
const pp = player.page;
const prefOf = (key, isFloat) => pp.evaluate((k, f) => {
  const v = Module.ccall("digsite_pref", "number", ["string", "number"], [k, f]);
  return Number.isNaN(v) ? null : v;
}, key, isFloat ? 1 : 0);
const dumpOf = () => pp.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const element = (d, name) => d.elements.find((e) => e.name === name);
const waitFor = async (what, seconds, test) => {
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    const v = await test();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 200));
  }
  check(what, false, `not within ${seconds} s`);
  return null;
};
await pp.goto(base + "?start=GamePlay", { waitUntil: "load" });
await waitFirstFrame(pp);
await waitScene(pp, "GamePlay", 60);
// Play until the crew has a measured pace and a payment number floats over the site.
const floating = await waitFor("a payment number in play", 90, async () => {
  const pace = await prefOf("_awayPace", true);
  const d = await dumpOf();
  const n = d.elements.find((e) => e.kind === "text" && /^\+/.test(e.text || "") && e.opacity > 0.5);
  return pace > 0 && n ? { n, d } : null;
});
if (floating) {
  const { n, d } = floating;
  const cx = n.rect.x + n.rect.w / 2, cy = n.rect.y + n.rect.h / 2;
  await pp.screenshot({ path: join(out, "payment-number-page.png") });
  // Over the stroke's point of the world, not left at the canvas's middle where its layout puts
  // it before it is placed.
  check("the payment number rises over the dug block",
        Math.hypot(cx - d.width / 2, cy - d.height / 2) > 30 && cx > 0 && cx < d.width &&
          cy > 0 && cy < d.height,
        `"${n.text}" centred at ${cx.toFixed(0)},${cy.toFixed(0)} of ${d.width}x${d.height}`);
}
// The page goes away (its store written and kept), and comes back an hour later.
await pp.evaluate(async () => {
  const before = Module.digsiteStoreWrites || 0;
  Module._digsite_save();
  while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 20));
});
const beforeAbsence = join(work, "before-absence");
mkdirSync(beforeAbsence);
writeFileSync(join(beforeAbsence, "prefs.sqlite3"), Buffer.from(await pp.evaluate(
  () => Array.from(FS.readFile("/prefs/prefs.sqlite3")))));
const coinsBefore = await prefOf("_coinsTotal", true);
await pp.evaluate((ms) => localStorage.setItem("digsite-test-clock-shift", String(ms)), AWAY * 1000);
playerLines.length = 0;
await pp.goto(base + "?start=GamePlay", { waitUntil: "load" });
await waitFirstFrame(pp);
const panel = await waitFor("the welcome-back panel after an hour", 30, async () => {
  const d = await dumpOf();
  const shown = d.dialogs.some((x) => x.name === "pnWelcomeBack" && x.shown);
  const b = element(d, "BtnCollect");
  return shown && b && b.pressable && b.readyIn === 0 ? d : null;
});
const paid = playerLines.find((l) => l.includes("Earnings while away"));
const away = paid && Number(/for (\d+) s/.exec(paid)[1]);
check("the page paid the absence on its clock", away >= AWAY && away < AWAY + 60, paid || "no line");
if (panel && away) {
  // The desktop, from the same saved state and the same absence, offers the same amount.
  execFileSync(desktop, ["--headless", "--profile", beforeAbsence, "--start-scene", "GamePlay",
                         "--away", String(away), "--ui-dump", join(work, "away.json"), "--at", "1"],
               { stdio: ["ignore", "ignore", "pipe"] });
  const desktopAmount = element(JSON.parse(readFileSync(join(work, "away.json"), "utf8")), "Amount");
  const pageAmount = element(panel, "Amount");
  check("the welcome-back panel offers what the desktop offers",
        desktopAmount && pageAmount && desktopAmount.text === pageAmount.text,
        `page ${pageAmount?.text}, desktop ${desktopAmount?.text}`);
  await pp.screenshot({ path: join(out, "welcome-back-page.png") });
  const b = element(panel, "BtnCollect");
  const k = 1 / 2;  // device pixels to CSS pixels
  await pp.touchscreen.tap((b.rect.x + b.rect.w / 2) * k, (b.rect.y + b.rect.h / 2) * k);
  const collected = await waitFor("COLLECT credits the offer", 10, async () =>
    playerLines.find((l) => l.includes("Welcome back: collected")));
  const offered = Number((pageAmount.text || "").replace(/[^0-9.]/g, ""));
  const coinsAfter = await prefOf("_coinsTotal", true);
  check("COLLECT credits the offer", collected && coinsAfter - coinsBefore >= offered - 0.01,
        `${collected}; balance ${coinsBefore} -> ${coinsAfter}`);
}
// A page that stood still (hidden, frozen) for 75 s pays on its next frame.
playerLines.length = 0;
await pp.evaluate((ms) => {
  localStorage.setItem("digsite-test-pause-shift", "75000");
  localStorage.setItem("digsite-test-clock-shift", String(ms));
}, (AWAY + 75) * 1000);
const frozen = await waitFor("a page frozen for 75 s is paid", 20, async () =>
  playerLines.find((l) => /Earnings while away: .* for 7\d s/.test(l)));
if (frozen) check("a page frozen for 75 s is paid", true, frozen);
check("the player's page logged no error", player.errors.length === 0,
      player.errors.slice(0, 3).join(" | "));
// --- a grown town: two hours of a balance run, then the same 20 s in both -------------------
// The balance run's profile, copied as a rollback-journal file (the page's SQLite has no WAL),
// goes into a fresh page's IndexedDB as the page's own store would have put it there.
const lateProfile = join(work, "late");
execFileSync(desktop, ["simulate", "--hours", "2", "--profile", lateProfile,
                       "--csv", join(work, "late.csv"), "--plot", join(work, "late.svg")],
             { stdio: ["ignore", "ignore", "pipe"] });
const lateStore = join(work, "late.sqlite3");
execFileSync("sqlite3", [join(lateProfile, "prefs.sqlite3"), `VACUUM INTO '${lateStore}'`]);
execFileSync("sqlite3", [lateStore, "PRAGMA journal_mode=DELETE"], { stdio: "ignore" });
const lateBytes = Array.from(readFileSync(lateStore));
// A tap on EARNING, which the town cannot afford yet, then the UI at 20 s.
const LATE = { taps: [[445, 865, 8]], end: 20 };
run([...tapArgs(LATE.taps), "--ui-dump", join(work, "late.json"), "--at", String(LATE.end),
     "--log", join(work, "late.log")], lateProfile);
const lateDesktop = { log: logLines(join(work, "late.log")),
                      store: storeRows(join(lateProfile, "prefs.sqlite3")),
                      dump: JSON.parse(readFileSync(join(work, "late.json"), "utf8")) };
const lateLines = [];
const latePhone = await openPhone(browser, W, H, 1, lateLines);
latePhone.page.lines = lateLines;
await latePhone.page.goto(base + "manifest.webmanifest");  // the site's origin, no game
await latePhone.page.evaluate(async (bytes) => {
  const db = await new Promise((ok, no) => {
    const r = indexedDB.open("/prefs", 21);
    r.onupgradeneeded = () => r.result.createObjectStore("FILE_DATA")
                                      .createIndex("timestamp", "timestamp", { unique: false });
    r.onsuccess = () => ok(r.result);
    r.onerror = () => no(r.error);
  });
  await new Promise((ok, no) => {
    const tx = db.transaction(["FILE_DATA"], "readwrite");
    tx.objectStore("FILE_DATA").put(
      { timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) },
      "/prefs/prefs.sqlite3");
    tx.oncomplete = ok;
    tx.onerror = () => no(tx.error);
  });
  db.close();
}, lateBytes);
latePhone.errors.length = 0;  // the browser's own ask for a favicon on that address
const latePage = await visit("", LATE, latePhone.page);
const lateFile = join(work, "late-page.sqlite3");
writeFileSync(lateFile, Buffer.from(await latePhone.page.evaluate(
  () => Array.from(FS.readFile("/prefs/prefs.sqlite3")))));
await latePhone.page.screenshot({ path: join(out, "grown-town-page.png") });
check("the grown town is the balance run's", /^Level No\. \d{2,}/.test(
        (latePage.dump.elements.find((e) => /^Level No/.test(e.text || "")) || {}).text || ""),
      (latePage.dump.elements.find((e) => /^Level No/.test(e.text || "")) || {}).text);
compare("a grown town", lateDesktop, { log: latePage.log, store: storeRows(lateFile),
                                       dump: latePage.dump });
check("the grown town's page logged no error", latePhone.errors.length === 0,
      latePhone.errors.slice(0, 3).join(" | "));

await browser.close();
server.close();

check("the page logged no error", errors.length === 0, errors.slice(0, 3).join(" | "));

rmSync(work, { recursive: true, force: true });
finish();
