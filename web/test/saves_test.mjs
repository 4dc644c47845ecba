// The page keeps a player's progress as the desktop does: one tab plays at a time, a full quota
// or storage cleared while playing is told and mended, a damaged save is told and kept, the
// browser is asked to keep the data, the phone's back button is the game's back, and the game's
// running commentary stays out of a player's console.
//
//   node web/test/saves_test.mjs SITE_DIR [OUT_DIR]
//
// Ends with "N passed, N failed".
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, openPhone, saveNow, serve, sleep, until, waitFirstFrame,
         waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });

// One case of the page's saves: a failure of its own, not of the cases after it.
async function section(name, body) {
  try {
    await body();
  } catch (e) {
    check(`${name}: played through`, false, String(e && e.message || e).split("\n")[0]);
  }
}

const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const base = origin + "/";
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-saves-")));

// --- what the tests read of a page ----------------------------------------------------------
const pref = (page, key, isFloat = false) => page.evaluate((k, f) => {
  if (!globalThis.Module || !Module._digsite_pref) return null;
  const v = Module.ccall("digsite_pref", "number", ["string", "number"], [k, f]);
  return Number.isNaN(v) ? null : v;
}, key, isFloat ? 1 : 0);
const dump = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const texts = async (page) => (await dump(page)).elements.map((e) => e.text || "").join(" | ");
const frames = (page) => page.evaluate(() => (globalThis.Module && Module._digsite_frames ? Module._digsite_frames() : 0));
const elsewhereShown = (page) => page.evaluate(() => {
  const e = document.getElementById("elsewhere");
  return !!e && !e.hidden && getComputedStyle(e).display !== "none";
});
// The saved record of the store in IndexedDB, read by a page of the site: its keys, and the
// value of one key as SQLite's file holds it (read back through the game when it runs).
const savedKeys = (page) => page.evaluate(() => new Promise((resolve) => {
  const r = indexedDB.open("/prefs", 21);
  r.onsuccess = () => {
    const db = r.result;
    if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); resolve([]); return; }
    const q = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA").getAllKeys();
    q.onsuccess = () => { db.close(); resolve(q.result.map(String)); };
    q.onerror = () => { db.close(); resolve([]); };
  };
  r.onerror = () => resolve([]);
}));
const waitFor = (page, seconds, test) => until(seconds * 1000, test);
const saved = saveNow;
// Taps the middle of the interactable button bound to `op`, in CSS pixels.
async function tapOp(page, op) {
  const b = await waitFor(page, 20, async () => {
    const d = await dump(page);
    return d.elements.find((e) => e.kind === "button" && e.interactable && e.pressable &&
                                  (e.operations || []).includes(op));
  });
  if (!b) return false;
  const k = await page.evaluate(() => 1 / devicePixelRatio);
  await page.touchscreen.tap((b.rect.x + b.rect.w / 2) * k, (b.rect.y + b.rect.h / 2) * k);
  return true;
}
async function newTab(context, lines) {
  const page = await context.newPage();
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
               "Chrome/120.0 Mobile Safari/537.36",
  });
  page.errors = [];
  page.on("console", (m) => {
    lines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") page.errors.push(m.text());
  });
  page.on("pageerror", (e) => page.errors.push("page error: " + e.message));
  return page;
}
async function play(page, query = "?start=GamePlay") {
  await page.goto(base + query, { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
}

// --- two tabs --------------------------------------------------------------------------------
await section("two tabs", async () => {
  const { context, page: a } = await openPhone(browser, 390, 844, 2, []);
  const linesA = [], linesB = [];
  a.on("console", (m) => linesA.push(`${m.type()}: ${m.text()}`));
  await play(a);
  await waitFor(a, 60, async () => (await pref(a, "_coinsTotal", true)) > 0);
  await saved(a);
  const coinsA = await pref(a, "_coinsTotal", true);
  check("two tabs: the first tab plays", coinsA > 0, `balance ${coinsA}`);

  const b = await newTab(context, linesB);
  await b.goto(base + "?start=GamePlay", { waitUntil: "load" });
  const waiting = await waitFor(b, 20, () => elsewhereShown(b));
  check("two tabs: the second says the game is open in another tab, and does not start",
        waiting && !(await b.evaluate(() => window.digsiteFirstFrameMs > 0)) &&
          (await b.evaluate(() => document.getElementById("elsewhere").textContent))
            .includes("Dig Site is open in another tab"));
  await b.screenshot({ path: join(out, "saves-second-tab.png") });

  // PLAY HERE: the first tab saves, stops and says so; the second starts from what it saved.
  await b.click("#play-here");
  await waitFirstFrame(b);
  await waitScene(b, "GamePlay", 60);
  const stoppedA = await waitFor(a, 20, () => elsewhereShown(a));
  const aFrames = await frames(a);
  const aWrites = await a.evaluate(() => Module.digsiteStoreWrites || 0);
  const coinsAtHandOver = await pref(b, "_coinsTotal", true);
  check("two tabs: PLAY HERE stops the first tab behind the same notice", !!stoppedA);
  check("two tabs: the second goes on from the first's progress", coinsAtHandOver >= coinsA,
        `first tab had ${coinsA}, second starts at ${coinsAtHandOver}`);
  // The second plays on and buys an upgrade; the first, brought to the front, writes nothing.
  await waitFor(b, 60, async () => (await pref(b, "_coinsTotal", true)) >= 1);
  await tapOp(b, "AddSpeed");
  await waitFor(b, 10, async () => (await pref(b, "_speedLvl")) >= 2);
  await a.bringToFront();
  await sleep(5000);
  check("two tabs: the stopped tab neither plays nor writes",
        (await frames(a)) === aFrames && (await a.evaluate(() => Module.digsiteStoreWrites || 0)) === aWrites);
  await b.bringToFront();
  const speedB = await pref(b, "_speedLvl");
  const coinsB = await pref(b, "_coinsTotal", true);
  await saved(b);
  // The first tab takes the game back: it starts again from the second's progress.
  // PLAY HERE in a stopped tab reloads it: the test waits for that navigation before it reads
  // the page again, or a read lands in the page that is going away.
  await a.bringToFront();
  await Promise.all([a.waitForNavigation({ waitUntil: "load", timeout: 60000 }), a.click("#play-here")]);
  await waitFirstFrame(a);
  await waitScene(a, "GamePlay", 60);
  const stoppedB = await waitFor(b, 20, () => elsewhereShown(b));
  const speedA = await pref(a, "_speedLvl");
  const coinsA2 = await pref(a, "_coinsTotal", true);
  check("two tabs: taken back, the first tab has the second's progress",
        !!stoppedB && speedB >= 2 && speedA === speedB && coinsA2 >= coinsB,
        `second tab: speed level ${speedB}, balance ${coinsB}; first tab now: ${speedA}, ${coinsA2}`);
  check("two tabs: no errors", a.errors === undefined || a.errors.length === 0);
  await a.screenshot({ path: join(out, "saves-first-tab-back.png") });
  await context.close();
});

// --- a full quota -----------------------------------------------------------------------------
await section("a full quota", async () => {
  const lines = [];
  const { context, page, errors } = await openPhone(browser, 390, 844, 2, lines);
  const cdp = await page.createCDPSession();
  await play(page);
  await waitFor(page, 60, async () => (await pref(page, "_coinsTotal", true)) >= 1);
  await saved(page);
  const usage = await page.evaluate(async () => (await navigator.storage.estimate()).usage);
  await cdp.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: Math.max(1, usage) });
  const started = Date.now();
  await tapOp(page, "AddSpeed");
  const banner = await waitFor(page, 30, async () => /Progress is not being saved/.test(await texts(page)));
  const stoodStill = (Date.now() - started) / 1000;
  check("a full quota: the banner says progress is not being saved", !!banner,
        `shown after ${stoodStill.toFixed(1)} s`);
  check("a full quota: said once in the log",
        lines.filter((l) => /could not keep the saved progress/.test(l)).length === 1,
        lines.filter((l) => /prefs:/.test(l)).join(" | "));
  await page.screenshot({ path: join(out, "saves-quota-banner.png") });
  await sleep(3000);
  const coins = await pref(page, "_coinsTotal", true);
  const speed = await pref(page, "_speedLvl");
  await cdp.send("Storage.overrideQuotaForOrigin", { origin });
  const again = await waitFor(page, 45, async () => lines.some((l) => /kept again/.test(l)) &&
                                                   !/Progress is not being saved/.test(await texts(page)));
  check("a full quota: saving resumes by itself once there is room, and the banner goes", !!again);
  await saved(page);
  await play(page);
  check("a full quota: a reopen keeps what was played while it was full",
        (await pref(page, "_speedLvl")) === speed && (await pref(page, "_coinsTotal", true)) >= coins,
        `speed level ${speed}, balance ${coins} before; ${await pref(page, "_speedLvl")}, ` +
          `${await pref(page, "_coinsTotal", true)} after`);
  check("a full quota: no console error", errors.length === 0, errors.slice(0, 2).join(" | "));
  await context.close();
});

// --- storage cleared while playing ---------------------------------------------------------------
await section("cleared storage", async () => {
  const lines = [];
  const { context, page, errors } = await openPhone(browser, 390, 844, 2, lines);
  const cdp = await page.createCDPSession();
  await play(page);
  await waitFor(page, 60, async () => (await pref(page, "_coinsTotal", true)) >= 1);
  await tapOp(page, "AddSpeed");
  await sleep(1500);
  await saved(page);
  await cdp.send("Storage.clearDataForOrigin", { origin, storageTypes: "indexeddb" });
  await sleep(4000);
  const speed = await pref(page, "_speedLvl");
  const coins = await pref(page, "_coinsTotal", true);
  await saved(page);
  const notices = lines.filter((l) => /storage was cleared while playing/.test(l));
  const failures = lines.filter((l) => /could not keep/.test(l));
  check("cleared storage: written again, with one notice and no failing saves",
        notices.length === 1 && failures.length === 0, `${notices.length} notices, ${failures.length} failures`);
  await play(page);
  check("cleared storage: a reopen keeps the progress",
        (await pref(page, "_speedLvl")) === speed && (await pref(page, "_coinsTotal", true)) >= coins,
        `speed level ${speed}, balance ${coins} before; ${await pref(page, "_speedLvl")} after`);
  check("cleared storage: no console error", errors.length === 0, errors.slice(0, 2).join(" | "));
  await context.close();
});

// --- a damaged save ------------------------------------------------------------------------------
await section("a damaged save", async () => {
  const lines = [];
  const { context, page } = await openPhone(browser, 390, 844, 2, lines);
  await page.goto(base + "manifest.webmanifest");
  // A store file that is not a database, where the page keeps its saves.
  await page.evaluate(() => new Promise((ok, no) => {
    const r = indexedDB.open("/prefs", 21);
    r.onupgradeneeded = () => r.result.createObjectStore("FILE_DATA")
                                      .createIndex("timestamp", "timestamp", { unique: false });
    r.onsuccess = () => {
      const tx = r.result.transaction(["FILE_DATA"], "readwrite");
      const junk = new Uint8Array(8192).map((_, i) => (i * 37 + 11) & 0xff);
      tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100666, contents: junk },
                                      "/prefs/prefs.sqlite3");
      tx.oncomplete = () => { r.result.close(); ok(); };
      tx.onerror = () => no(tx.error);
    };
    r.onerror = () => no(r.error);
  }));
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  const told = await waitFor(page, 20, async () => /saved game could not be read/.test(await texts(page)));
  await page.screenshot({ path: join(out, "saves-damaged.png") });
  check("a damaged save: the player is told", !!told);
  await sleep(2000);
  await saved(page);
  const keys = await savedKeys(page);
  check("a damaged save: the damaged copy is kept beside the new one",
        keys.some((k) => /^\/prefs\/prefs\.sqlite3\.damaged-/.test(k)) && keys.includes("/prefs/prefs.sqlite3"),
        keys.join(", "));
  await context.close();
});

// --- asking to keep the data, the back button, a quiet console -------------------------------
await section("keeping, back, console", async () => {
  const lines = [];
  const { context, page, errors } = await openPhone(browser, 390, 844, 2, lines);
  await play(page);
  await waitFor(page, 60, async () => (await pref(page, "_coinsTotal", true)) >= 1);
  check("no keeping asked before the player has shown interest",
        !lines.some((l) => /asked the browser to keep/.test(l)));
  await tapOp(page, "AddSpeed");
  const asked = await waitFor(page, 10, async () => lines.find((l) => /asked the browser to keep/.test(l)));
  check("the first purchase asks the browser to keep the data", !!asked, asked || "");

  // Back from the pause dialog closes it, and the page stays.
  await tapOp(page, "BtnPause");
  const paused = await waitFor(page, 10, async () => (await dump(page)).dialogs.some((d) => d.shown));
  const url = page.url();
  await page.evaluate(() => history.back());
  const closed = await waitFor(page, 10, async () => !(await dump(page)).dialogs.some((d) => d.shown));
  check("back closes the pause dialog and stays in the game",
        !!paused && !!closed && page.url() === url && (await frames(page)) > 0, page.url());
  // On the main menu, back asks before leaving.
  await page.goto(base + "?start=MainMenu", { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "MainMenu", 60);
  await sleep(1000);
  await page.touchscreen.tap(5, 420);  // a touch on the menu's backdrop arms the back button
  await sleep(500);
  await page.evaluate(() => history.back());
  const asking = await waitFor(page, 10, async () => (await dump(page)).dialogs.some((d) => d.shown));
  check("back on the main menu asks before leaving", !!asking && page.url().startsWith(base),
        JSON.stringify((await dump(page)).dialogs));
  await page.screenshot({ path: join(out, "saves-back-main-menu.png") });

  const chatter = lines.filter((l) => /Levels LEngth|Level NO :/.test(l));
  check("the game's commentary reaches the console at the debug level only",
        chatter.length > 0 && chatter.every((l) => l.startsWith(`390x844 debug:`) || l.startsWith("debug:")),
        chatter.slice(0, 2).join(" | "));
  check("no console error", errors.length === 0, errors.slice(0, 2).join(" | "));
  await context.close();
});

await browser.close();
server.close();
finish();
