// What the web tests and the frame-rate measurement share: their command line, Debian's headless
// Chromium driven by puppeteer-core, the site's server (web/serve.mjs) on 127.0.0.1, a run that
// opens and closes both, a page with a phone's screen and touch, and the store saved and waited
// for.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { createSiteServer } from "../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const puppeteer = (await import(join(here, "..", "node_modules", "puppeteer-core", "lib", "esm",
                                     "puppeteer", "puppeteer-core.js"))).default;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A test file's command line: `node X.mjs SITE_DIR [DESKTOP] [OUT_DIR]`, DESKTOP (the desktop
// build, default build/digsite) only where `desktop` is set; OUT_DIR defaults to
// SITE_DIR/../test (or `out`) and is made.
export function testPaths({ desktop = false, out = "" } = {}) {
  const site = resolve(process.argv[2] || "build-web/site");
  const paths = { site };
  let next = 3;
  if (desktop) paths.desktop = resolve(process.argv[next++] || "build/digsite");
  paths.out = resolve(process.argv[next] || out || join(site, "..", "test"));
  mkdirSync(paths.out, { recursive: true });
  return paths;
}

// Software WebGL 2, as on a machine without a GPU; timers and frames keep running in a page
// that a headless browser never shows.
export function launchChromium(userDataDir) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir,
    args: ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--no-sandbox", "--no-first-run",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding"],
  });
}

// --- the site's own server (web/serve.mjs), on a free port of 127.0.0.1 -----------------------
export function serve(dir, options = {}) {
  const server = createSiteServer(dir, options);
  return new Promise((r) => server.listen(0, "127.0.0.1", () => r(server)));
}

// A test file's browser and server: Chromium on a profile of its own, `site` served (with
// serve's `serveOptions`) at `base`. `finishWith(body, note)` runs the checks in `body`; a throw
// fails `failName` with its stack; then the browser, the server and the profile go, `note` is
// printed, and the run ends with "N passed, N failed" and its exit code (`results` is checks()).
export async function openSite(results, site, { serveOptions = {}, failName = "the run finished" } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "digsite-chromium-"));
  const browser = await launchChromium(profile);
  const server = await serve(site, serveOptions);
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, server, base,
    async finishWith(body, note = "") {
      try {
        await body();
      } catch (e) {
        results.check(failName, false, String(e && e.stack || e));
      } finally {
        await browser.close();
        server.close();
        rmSync(profile, { recursive: true, force: true });
      }
      if (note) console.log(note);
      results.finish();
    },
  };
}

// --- the page ---------------------------------------------------------------------------------
// A fresh browser context (its own storage) with one page the size of a phone; console lines
// go to `lines`, errors to the returned `errors`.
export async function openPhone(browser, width, height, dpr, lines = []) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({
    viewport: { width, height, deviceScaleFactor: dpr, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
               "Chrome/120.0 Mobile Safari/537.36",
  });
  const errors = [];
  page.on("console", (m) => {
    lines.push(`${width}x${height} ${m.type()}: ${m.text()}`);
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push("page error: " + e.message));
  return { context, page, errors };
}

export async function waitFirstFrame(page) {
  await page.waitForFunction(() => window.digsiteFirstFrameMs > 0, { timeout: 60000 });
  return page.evaluate(() => window.digsiteFirstFrameMs);
}

// Polls `test` every 100 ms for up to `ms`: its first truthy value, else null.
export async function until(ms, test) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const v = await test();
    if (v) return v;
    await sleep(100);
  }
  return null;
}

// Flushes the game's store to the browser's storage and waits (up to 10 s) for the write:
// whether it was written.
export const saveNow = (page, ms = 10000) => page.evaluate(async (wait) => {
  const before = Module.digsiteStoreWrites || 0;
  Module._digsite_save();
  const deadline = Date.now() + wait;
  while ((Module.digsiteStoreWrites || 0) === before && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 20));
  return (Module.digsiteStoreWrites || 0) > before;
}, ms);

// Stores the whole numbers `ints` and the decimals `floats` in the page's game.
export const setPrefs = (page, ints = {}, floats = {}) => page.evaluate((i, f) => {
  for (const [k, v] of Object.entries(i))
    Module.ccall("digsite_set_pref_int", null, ["string", "number"], [k, v]);
  for (const [k, v] of Object.entries(f))
    Module.ccall("digsite_set_pref_float", null, ["string", "number"], [k, v]);
}, ints, floats);

// A page started from stored values, as a test's fixture: where there are any, opens `base`,
// stores `ints` and `floats` and waits for the write; then opens `base + query` and waits for its
// first frame (and for `scene`, when named).
export async function startWith(page, base, { ints = {}, floats = {}, query = "", scene = "" } = {}) {
  if (Object.keys(ints).length || Object.keys(floats).length) {
    await page.goto(base, { waitUntil: "load" });
    await waitFirstFrame(page);
    await setPrefs(page, ints, floats);
    if (!(await saveNow(page, 60000))) throw new Error("the stored values were not written");
  }
  await page.goto(base + query, { waitUntil: "load" });
  await waitFirstFrame(page);
  if (scene) await waitScene(page, scene, 60);
}

export async function waitScene(page, name, seconds = 30) {
  await page.waitForFunction(
    (n) => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())).scene === n,
    { timeout: seconds * 1000, polling: 100 }, name);
}

// The play scene at full load, as the benchmarks have it: all ten digger men from the start
// (nine digger upgrades bought), then `warmup` seconds for the site to get going. `query` adds
// to the page address (for example "&world-scale=1").
export async function openFullLoadPlay(page, base, warmupMs, query = "") {
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  await page.evaluate(async () => {
    Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["diggerManCount", 9]);
    const before = Module.digsiteStoreWrites || 0;
    Module._digsite_save();
    while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 50));
  });
  await page.goto(base + "?start=GamePlay" + query, { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  await sleep(warmupMs);
}

// The game's own frame counter over `ms` of wall time: frames a second, and of them drawn.
export async function measureFrameRate(page, ms) {
  const count = () => page.evaluate(() => [Module._digsite_frames(), Module._digsite_frames_drawn(),
                                           performance.now()]);
  const [f0, d0, t0] = await count();
  await sleep(ms);
  const [f1, d1, t1] = await count();
  const s = (t1 - t0) / 1000;
  const scale = await page.evaluate(() => (Module._digsite_world_scale ? Module._digsite_world_scale() : 1));
  return { fps: (f1 - f0) / s, drawn_fps: (d1 - d0) / s, world_scale: scale };
}

// --- results ----------------------------------------------------------------------------------
// A test file's checks: each says "ok" or "FAIL" with its detail; finish() ends the run with
// "N passed, N failed" and exit code 1 when anything failed.
export function checks() {
  let passed = 0, failed = 0;
  return {
    check(name, ok, detail = "") {
      if (ok) passed++;
      else failed++;
      console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
      return ok;
    },
    finish() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
}

// The canvas as shown: how many distinct colours (4 bits a channel), and how the HUD strip at
// the bottom differs from the scene above it.
export async function picture(page, file) {
  const png = await page.screenshot({ path: file });
  return page.evaluate(async (b64) => {
    const blob = await (await fetch("data:image/png;base64," + b64)).blob();
    const bmp = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const g = c.getContext("2d");
    g.drawImage(bmp, 0, 0);
    const d = g.getImageData(0, 0, bmp.width, bmp.height).data;
    const colours = new Set();
    const mean = (y0, y1) => {
      let s = [0, 0, 0], n = 0;
      for (let y = y0; y < y1; y += 4)
        for (let x = 0; x < bmp.width; x += 4) {
          const i = (y * bmp.width + x) * 4;
          s[0] += d[i]; s[1] += d[i + 1]; s[2] += d[i + 2]; n++;
        }
      return s.map((v) => v / n);
    };
    for (let i = 0; i < d.length; i += 16) colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | d[i + 2] >> 4);
    const h = bmp.height;
    const hud = mean(Math.floor(h * 0.82), h), scene = mean(Math.floor(h * 0.3), Math.floor(h * 0.7));
    return { colours: colours.size, hudDiff: Math.hypot(...hud.map((v, i) => v - scene[i])) };
  }, Buffer.from(png).toString("base64"));
}

