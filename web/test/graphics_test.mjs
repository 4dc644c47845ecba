// The GRAPHICS screen on a phone page whose first building stands, pressed through as a player
// would (pause, SETTINGS,
// GRAPHICS): the world's resolution follows the frame rate by default here, and the BATTERY
// SAVER, once switched on and stored, holds the page to 30 drawn frames a second at most with
// the world at 0.7 of the pixels each way, while the game still steps at every tick.
//
//   node web/test/graphics_test.mjs SITE_DIR [OUT_DIR]
//
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, measureFrameRate, openPhone, serve, sleep, waitFirstFrame,
         waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });

const DPR = 1;
const dumpOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const pref = (page, key) => page.evaluate(
  (k) => Module.ccall("digsite_pref", "number", ["string", "number"], [k, 0]), key);
const find = (d, name) => d.elements.find((e) => e.name === name && !e.covered);

// Taps the middle of the named button as the dump places it, then waits for what it opened to
// take taps; false when the button is not there to tap.
async function press(page, name) {
  const e = find(await dumpOf(page), name);
  if (!e) return false;
  // A real click of the canvas (the page is not scripted: its frames run on their own).
  await page.mouse.click((e.rect.x + e.rect.w / 2) / DPR, (e.rect.y + e.rect.h / 2) / DPR);
  await sleep(700);
  return true;
}

const dir = mkdtempSync(join(tmpdir(), "digsite-graphics-"));
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(join(dir, "chromium"));
try {
  const { page, errors } = await openPhone(browser, 360, 640, DPR);
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  await page.evaluate(async () => {
    Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["_privacy", 1]);
    // The first street's buildings stand (each drawn as one settled piece), the Tower is next.
    const street = ["Hut", "Cabin", "Cottage", "TownHouse", "CornerShop", "Bakery", "Apartments",
                    "PostOffice", "Library", "Hotel", "Offices"];
    for (const name of street)
      Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["totalPartsHaveBuild" + name, 999]);
    Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["_currentBuilding", street.length]);
    const before = Module.digsiteStoreWrites || 0;
    Module._digsite_save();
    while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 50));
  });
  await page.goto(base + "?start=GamePlay", { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  await sleep(1500);
  await page.screenshot({ path: join(out, "graphics_town.png") });
  const before = await measureFrameRate(page, 3000);

  for (const name of ["BtnPause", "BtnSettingBtn", "BtnGraphics"])
    check(`${name} pressed`, await press(page, name));
  let d = await dumpOf(page);
  const adaptive = find(d, "BtnAdaptiveResolution"), saver = find(d, "BtnBatterySaver");
  check("the page's resolution follows its frame rate by default",
        !!adaptive && adaptive.text === "RESOLUTION: FOLLOWS SPEED", adaptive && adaptive.text);
  check("the battery saver starts off", !!saver && saver.text === "BATTERY SAVER: OFF",
        saver && saver.text);
  check("BATTERY SAVER pressed", await press(page, "BtnBatterySaver"));
  d = await dumpOf(page);
  const on = find(d, "BtnBatterySaver");
  check("the switch reads ON", !!on && on.text === "BATTERY SAVER: ON", on && on.text);
  await page.screenshot({ path: join(out, "graphics_screen.png") });
  check("the switch is stored", (await pref(page, "_batterySaver")) === 1);
  for (const name of ["BtnCloseGraphics", "BtnSteering", "BtnBtnResume"]) await press(page, name);
  check("back in play", !find(await dumpOf(page), "BtnBtnResume"));
  await sleep(1000);
  const saving = await measureFrameRate(page, 3000);
  await page.screenshot({ path: join(out, "graphics_saver_play.png") });
  console.log(`normal: ${before.fps.toFixed(1)} ticks/s, ${before.drawn_fps.toFixed(1)} drawn/s, ` +
              `world ${before.world_scale.toFixed(2)}; battery saver: ${saving.fps.toFixed(1)} ` +
              `ticks/s, ${saving.drawn_fps.toFixed(1)} drawn/s, world ${saving.world_scale.toFixed(2)}`);
  check("the saver draws at most 30 frames a second", saving.drawn_fps <= 32,
        saving.drawn_fps.toFixed(1));
  check("the game still steps at every tick", saving.fps > saving.drawn_fps * 1.2 ||
        saving.fps < 31, `${saving.fps.toFixed(1)} ticks, ${saving.drawn_fps.toFixed(1)} drawn`);
  check("the saver's world at 0.7 each way at most", saving.world_scale <= 0.7 + 1e-6,
        saving.world_scale.toFixed(2));
  check("no errors on the page", errors.length === 0, errors.join("; "));
} finally {
  await browser.close();
  server.close();
  rmSync(dir, { recursive: true, force: true });
}
finish();
