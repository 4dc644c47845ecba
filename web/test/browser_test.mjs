// The browser build as a phone player meets it: headless Chromium (Debian's) driven by
// puppeteer-core, the page served from 127.0.0.1, a phone's screen and touch.
//
//   node web/test/browser_test.mjs SITE_DIR [OUT_DIR]
//
// Plays through consent, menu and level 1 for 60 s, buys an upgrade, claims the reward, then
// checks that a reload keeps the progress and that the page starts with no network from its
// service worker. Checks the UI layout (no overlapping buttons, all inside the safe area) at
// two phone sizes. Screenshots and figures (download size, first frame, frame rate) go to
// OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { brotliCompressSync, gzipSync } from "node:zlib";

import { checks, launchChromium, measureFrameRate, openFullLoadPlay, openPhone as openPhoneIn,
         picture, serve, sleep, waitFirstFrame, waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });
// Game seconds of play in the level; the level bar runs 55 s, so its reward comes within them.
const PLAY_SECONDS = Number(process.env.WEB_PLAY_SECONDS || 60);

const figures = {};
const consoleLines = [];
const openPhone = (browser, width, height, dpr) => openPhoneIn(browser, width, height, dpr, consoleLines);

// The game's UI dump (the desktop's --ui-dump format, device pixels) with its buttons in CSS
// pixels, where taps land.
const ui = (page) => page.evaluate(() => {
  const d = JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump()));
  const k = 1 / window.devicePixelRatio;
  const css = (r) => [r.x * k, r.y * k, r.w * k, r.h * k];
  return {
    scene: d.scene, time: d.time, safe: css(d.safeArea), dialogs: d.dialogs,
    buttons: d.elements.filter((e) => e.kind === "button").map((e) => ({
      name: e.name, ops: e.operations, interactable: e.interactable, reachable: e.pressable,
      rect: css(e.rect) })),
  };
});
const pref = (page, key, isFloat) =>
  page.evaluate((k, f) => {
    const v = Module.ccall("digsite_pref", "number", ["string", "number"], [k, f]);
    return Number.isNaN(v) ? null : v;
  }, key, isFloat ? 1 : 0);

// Taps the middle of the active, interactable button bound to `op` (or named `name`), once it
// has been there for half a second, as a player reads before tapping (a freshly shown dialog
// takes no taps in its first moments).
async function tap(page, { op, name }) {
  const deadline = Date.now() + 20000;
  let seen = null;
  while (Date.now() < deadline) {
    const u = await ui(page);
    const b = u.buttons.find((b) => b.interactable && b.reachable &&
                                    (op ? b.ops.includes(op) : b.name === name));
    if (!b) seen = null;
    else if (seen === null) seen = Date.now();
    else if (Date.now() - seen >= 500) {
      await page.touchscreen.tap(b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
      return true;
    }
    await sleep(150);
  }
  return false;
}

// No two interactable buttons overlap, and every button lies inside the safe area.
function checkLayout(label, u) {
  const [sx, sy, sw, sh] = u.safe;
  const eps = 0.5;
  const outside = u.buttons.filter((b) => b.rect[0] < sx - eps || b.rect[1] < sy - eps ||
    b.rect[0] + b.rect[2] > sx + sw + eps || b.rect[1] + b.rect[3] > sy + sh + eps);
  check(`${label}: ${u.buttons.length} buttons inside the safe area`, outside.length === 0,
        outside.map((b) => `${b.name} ${JSON.stringify(b.rect)}`).join("; "));
  const overlaps = [];
  const live = u.buttons.filter((b) => b.interactable && b.reachable);
  for (let i = 0; i < live.length; i++)
    for (let j = i + 1; j < live.length; j++) {
      const a = live[i].rect, b = live[j].rect;
      const w = Math.min(a[0] + a[2], b[0] + b[2]) - Math.max(a[0], b[0]);
      const h = Math.min(a[1] + a[3], b[1] + b[3]) - Math.max(a[1], b[1]);
      if (w > eps && h > eps) overlaps.push(`${live[i].name}/${live[j].name}`);
    }
  check(`${label}: no overlapping buttons`, overlaps.length === 0, overlaps.join(", "));
}

// A phone's notch and home bar, as the page's env(safe-area-inset-*) would give them.
async function notch(page, top, bottom) {
  await page.evaluateOnNewDocument((t, b) => {
    addEventListener("DOMContentLoaded", () => {
      const s = document.createElement("style");
      s.textContent = `#safe-probe { padding: ${t}px 0 ${b}px 0 !important; }`;
      document.head.appendChild(s);
    });
  }, top, bottom);
}

// --- the runs ---------------------------------------------------------------------------------
function downloadSize() {
  let raw = 0, gz = 0, br = 0;
  for (const f of readdirSync(site)) {
    const p = join(site, f);
    if (!statSync(p).isFile()) continue;
    const body = readFileSync(p);
    raw += body.length;
    gz += gzipSync(body, { level: 9 }).length;
    br += brotliCompressSync(body).length;
  }
  figures.download_bytes = raw;
  figures.download_gzip_bytes = gz;
  figures.download_brotli_bytes = br;
  check("whole download at most 3 MB compressed", gz <= 3 * 1024 * 1024,
        `${(gz / 1048576).toFixed(2)} MB gzip, ${(br / 1048576).toFixed(2)} MB brotli, ` +
        `${(raw / 1048576).toFixed(2)} MB raw`);
}

async function playThrough(browser, base) {
  const { page, errors, context } = await openPhone(browser, 390, 844, 3);
  await notch(page, 47, 34);
  await page.goto(base, { waitUntil: "load" });
  figures.first_frame_ms = Math.round(await waitFirstFrame(page));
  await waitScene(page, "Privacy");
  await sleep(1500);  // the panel has faded in
  await picture(page, join(out, "consent.png"));
  checkLayout("390x844 consent", await ui(page));

  check("tap ACCEPT", await tap(page, { op: "Continue" }));
  await sleep(300);
  check("the sound output runs after the first touch",
        (await page.evaluate(() => Module.digsiteAudio && Module.digsiteAudio.state)) === "running");
  // The game's mixed samples reach the audio worklet, frame after frame.
  const fed = () => page.evaluate(() => {
    const s = Module.digsiteSound;
    return s && s.node instanceof AudioWorkletNode ? s.written : -1;
  });
  const fed0 = await fed();
  await sleep(500);
  const fed1 = await fed();
  check("the sound plays through the audio worklet, fed as the game runs", fed0 >= 0 && fed1 > fed0,
        `${fed0} -> ${fed1} samples`);
  await waitScene(page, "MainMenu", 30);
  await sleep(800);
  await picture(page, join(out, "main_menu.png"));
  checkLayout("390x844 main menu", await ui(page));
  check("tap PLAY", await tap(page, { op: "BtnPlay" }));
  await sleep(800);
  checkLayout("390x844 level selection", await ui(page));
  check("tap level 1", await tap(page, { name: "BtnLevel1" }));
  await waitScene(page, "GamePlay", 180);
  const playStart = Date.now();
  await sleep(3000);
  checkLayout("390x844 play scene", await ui(page));

  // Play: buy an upgrade as soon as there are coins, and claim the reward as soon as the level
  // bar has filled and its panel shows.
  // Game time, not the wall clock: a slow machine draws fewer frames and the engine cuts long
  // ones, so its game runs slower than real time.
  let bought = false, claimed = false, levelBefore = null, claimAt = null;
  const startTime = (await ui(page)).time;
  for (;;) {
    await sleep(1000);
    const u = await ui(page);
    const played = u.time - startTime;
    if ((played >= PLAY_SECONDS && claimed) || Date.now() - playStart > 300000) break;
    const up = u.buttons.find((b) => b.interactable && b.reachable && b.ops.some((o) => o.startsWith("Add")));
    if (!bought && up) {
      const levels = async () => await pref(page, "_speedLvl") + await pref(page, "_diggerLvl") + await pref(page, "_earningLvl");
      const before = await levels();
      await page.touchscreen.tap(up.rect[0] + up.rect[2] / 2, up.rect[1] + up.rect[3] / 2);
      await sleep(300);
      bought = (await levels()) > before;
    }
    const claim = u.buttons.find((b) => b.interactable && b.reachable && b.ops.includes("ClaimReward"));
    if (!claimed && claim) {
      levelBefore = await pref(page, "_levelNo");
      await sleep(500);  // a panel takes no press in its first moments
      await page.touchscreen.tap(claim.rect[0] + claim.rect[2] / 2, claim.rect[1] + claim.rect[3] / 2);
      claimed = true;
      claimAt = u.time;
    }
  }
  check("an upgrade was bought by a tap", bought);
  check("the level-complete panel showed and CLAIM was tapped", claimed,
        claimAt !== null ? `at ${claimAt} s of game time` : "");
  const shot = await picture(page, join(out, "play_60s.png"));
  check("the play scene shows many colours", shot.colours >= 40, `${shot.colours} colours`);
  check("the HUD region differs from the scene", shot.hudDiff > 8, `difference ${shot.hudDiff.toFixed(1)}`);
  const level = await pref(page, "_levelNo"), coins = await pref(page, "_coinsTotal", true);
  check("the claim raised the level", level === levelBefore + 1, `${levelBefore} -> ${level}`);
  check("the balance in the store is above 0", coins > 0, `${coins}`);
  check("no console error while playing", errors.length === 0, errors.slice(0, 3).join(" | "));
  const deprecated = consoleLines.filter((l) => /deprecat/i.test(l));
  check("no deprecation warning", deprecated.length === 0, deprecated.slice(0, 2).join(" | "));

  // The page goes to the background, as when the phone shows another app: the game stops and
  // its store is written at once.
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  const writes = () => page.evaluate(() => Module.digsiteStoreWrites || 0);
  const w0 = await writes();
  await hide(true);
  const t0 = (await ui(page)).time;
  await sleep(2000);
  const t1 = (await ui(page)).time;
  check("hidden: the game stands still", t1 - t0 < 0.05, `${(t1 - t0).toFixed(3)} s of play`);
  check("hidden: the store was written to the browser's storage", (await writes()) > w0);
  await hide(false);
  await sleep(1500);
  check("visible again: the game runs on", (await ui(page)).time > t1 + 0.3);

  // A closed tab and a reload keep the progress: give the store its second to reach IndexedDB.
  await sleep(2500);
  const kept = await pref(page, "_coinsTotal", true);
  await page.reload({ waitUntil: "load" });
  await waitFirstFrame(page);
  const level2 = await pref(page, "_levelNo"), coins2 = await pref(page, "_coinsTotal", true);
  check("after a reload the level is still there", level2 === level, `${level2}`);
  // At most the last second of payments may be lost, as with a phone that ends the page.
  check("after a reload the balance is still there", coins2 !== null && coins2 > 0 &&
        coins2 <= kept + 1e-3 && coins2 >= kept - 1, `${coins2} (was ${kept})`);
  check("after a reload the consent is remembered", (await pref(page, "_privacy")) === 1);
  return { page, errors, context };
}

async function offlineReload(page, server, errors) {
  // The service worker has the game cached after the first visit: stop the server, go
  // offline, and reload.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
                             { timeout: 20000 }).catch(() => {});
  await new Promise((r) => server.close(r));
  server.closeAllConnections?.();
  await page.setOfflineMode(true);
  errors.length = 0;
  await page.reload({ waitUntil: "load" }).catch(() => {});
  const ok = await waitFirstFrame(page).then(() => true, () => false);
  check("offline reload starts the game from the service worker", ok);
  if (ok) check("offline: the progress is there", (await pref(page, "_levelNo")) >= 2);
  check("no console error offline", errors.length === 0, errors.slice(0, 3).join(" | "));
}

async function frameRate(browser, base) {
  // 390 x 844 CSS pixels at 2 device pixels each, the play scene at full load, the game's own
  // frame counter (web/test/frame_rate.mjs measures the same on its own, at any size): as the
  // page plays, its world's resolution following the pace, and with the world at every pixel.
  for (const [label, query] of [["", ""], ["_full_world", "&world-scale=1"]]) {
    const { page, context, errors } = await openPhone(browser, 390, 844, 2);
    await openFullLoadPlay(page, base, 8000, query);
    const r = await measureFrameRate(page, 10000);
    figures[`play_fps_390x844x2${label}`] = Number(r.fps.toFixed(1));
    figures[`play_world_scale${label}`] = Number(r.world_scale.toFixed(2));
    console.log(`figure: play scene ${r.fps.toFixed(1)} fps at 390x844 CSS px x 2, the world at ` +
                `${r.world_scale.toFixed(2)} of the device pixels each way`);
    const shot = await picture(page, join(out, `play_full_load${label}.png`));
    check(`full load${label ? ", world at every pixel" : ""}: the scene shows many colours`,
          shot.colours >= 40, `${shot.colours} colours`);
    check(`full load${label ? ", world at every pixel" : ""}: no console error`, errors.length === 0,
          errors.slice(0, 3).join(" | "));
    await context.close();
  }
}

async function smallPhone(browser, base) {
  const { page, errors, context } = await openPhone(browser, 360, 640, 2);
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "Privacy");
  await sleep(300);
  checkLayout("360x640 consent", await ui(page));
  // PRIVACY POLICY opens the site's own policy page in a new tab that cannot reach back
  // (noopener). The page's window.open is replaced by a recorder.
  await page.evaluate(() => {
    window.open = (...args) => { window.digsiteOpened = args; return null; };
  });
  check("tap PRIVACY POLICY", await tap(page, { op: "VisitPolicy" }));
  await sleep(500);
  const opened = await page.evaluate(() => window.digsiteOpened || null);
  check("the policy opens in a new tab, the site's page, noopener",
        opened !== null && opened[0] === new URL("privacy.html", base).href && opened[1] === "_blank" &&
        /noopener/.test(opened[2] || ""), JSON.stringify(opened));
  // A page cannot close itself: QUIT starts the game over from its first scene.
  const writesBefore = await page.evaluate(() => Module.digsiteStoreWrites || 0);
  check("tap QUIT", await tap(page, { op: "QuitApp" }));
  await sleep(1500);
  const framesAfterQuit = await page.evaluate(() => Module._digsite_frames());
  await sleep(500);
  const afterQuit = await ui(page);
  // The scene change saved the store: the first scene was loaded again.
  check("QUIT starts over at the consent screen and the game runs on",
        afterQuit.scene === "Privacy" &&
        (await page.evaluate(() => Module._digsite_frames())) > framesAfterQuit &&
        (await page.evaluate(() => Module.digsiteStoreWrites || 0)) > writesBefore,
        afterQuit.scene);
  await tap(page, { op: "Continue" });
  await waitScene(page, "MainMenu", 30);
  await sleep(800);
  checkLayout("360x640 main menu", await ui(page));
  await tap(page, { op: "BtnPlay" });
  await sleep(800);
  checkLayout("360x640 level selection", await ui(page));
  await tap(page, { name: "BtnLevel1" });
  await waitScene(page, "GamePlay", 180);
  await sleep(3000);
  checkLayout("360x640 play scene", await ui(page));
  check("360x640: no console error", errors.length === 0, errors.slice(0, 3).join(" | "));
  await context.close();
}

const profile = mkdtempSync(join(tmpdir(), "digsite-chromium-"));
const browser = await launchChromium(profile);
try {
  downloadSize();
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  await smallPhone(browser, base);
  await frameRate(browser, base);
  const { page, errors } = await playThrough(browser, base);
  await offlineReload(page, server, errors);
} catch (e) {
  check("the run finished", false, String(e && e.stack || e));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`figure: first frame ${figures.first_frame_ms} ms after the page load started`);
writeFileSync(join(out, "console.log"), consoleLines.join("\n") + "\n");
writeFileSync(join(out, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
console.log(`screenshots and figures in ${out}`);
finish();
