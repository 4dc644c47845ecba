// FOUND A NEW TOWN in the page, on a 360 x 640 phone: a town with enough finished buildings
// shows the button; its preview says what founding pays; the confirmation founds the town, and
// the new town greets the player with its diamonds, shown on the HUD, and keeps them in the
// page's store across a reload; then the statistics and the achievements list of both towns.
//
//   node web/test/town_test.mjs SITE_DIR [OUT_DIR]
//
// The page is scripted (?script=1): a frame clock and fixed steps, presses at device pixels.
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, openPhone, serve, waitFirstFrame, waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });

const W = 360, H = 640, DPR = 2;
const FOUNDING_BUILDINGS = 18;  // town::kFoundingBuildings
const PAID = Math.floor((FOUNDING_BUILDINGS * FOUNDING_BUILDINGS) / 36);  // town::DiamondsFor

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-chromium-")));
const { page, errors } = await openPhone(browser, W, H, DPR);

const dump = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const find = (d, path) => d.elements.find((e) => e.path === path);
const pref = (k) => page.evaluate((k) => Module.ccall("digsite_pref", "number", ["string", "number"], [k, 0]), k);
const save = () => page.evaluate(async () => {
  const before = Module.digsiteStoreWrites || 0;
  Module._digsite_save();
  while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 20));
});
// Presses the middle of an element as the dump places it, then plays on to `then` seconds.
async function press(d, path, then) {
  const e = find(d, path);
  if (!check(`${path} is on screen`, !!e && e.tappable !== false, e ? JSON.stringify(e.rect) : "not in the dump"))
    return false;
  const x = e.rect.x + e.rect.w / 2, y = e.rect.y + e.rect.h / 2;
  await page.evaluate((x, y, t) => { Module._digsite_press(x, y); Module._digsite_run_to(t, 1); }, x, y, then);
  return true;
}
const dialogShown = (d, name) => d.dialogs.some((x) => x.name === name && x.shown);

try {
  // A town of eighteen finished buildings, consent given.
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  await page.evaluate(() => {
    for (const [k, v] of [["_privacy", 1], ["_currentBuilding", 18]])
      Module.ccall("digsite_set_pref_int", null, ["string", "number"], [k, v]);
  });
  await save();
  await page.goto(base + "?script=1&start=GamePlay", { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  await page.evaluate(() => Module._digsite_run_to(2, 1));

  let d = await dump();
  check("the HUD shows no diamonds yet", find(d, "HUD/TopBar/DiamondText")?.text === "Diamonds 0");
  if (await press(d, "HUD/BtnFoundNewTown", 3.5)) {
    d = await dump();
    check("the preview is on screen", dialogShown(d, "pnNewTownPreview"));
    const paid = find(d, "Town/pnNewTownPreview/Window/Paid")?.text;
    check("the preview says what founding pays", paid === `+${PAID} diamonds`, paid);
    const bonus = find(d, "Town/pnNewTownPreview/Window/Bonus")?.text || "";
    check("the preview says what the diamonds do", bonus.includes(`+${PAID * 10}%`), bonus);
    await page.screenshot({ path: join(out, "town-preview.png") });
    await press(d, "Town/pnNewTownPreview/Window/BtnPreviewYes", 5);
    d = await dump();
    check("the confirmation is on screen", dialogShown(d, "pnNewTownConfirm"));
    check("nothing is founded before the confirmation", (await pref("_townCount")) !== 1);
    await press(d, "Town/pnNewTownConfirm/Window/BtnConfirmYes", 7);
    await waitScene(page, "GamePlay", 60);
    d = await dump();
    check("the new town greets the player", dialogShown(d, "pnNewTownFounded"));
    const hud = find(d, "HUD/TopBar/DiamondText")?.text;
    check("the HUD shows the diamonds and their bonus", hud === `Diamonds ${PAID}\n+${PAID * 10}%`, hud);
    check("the new town starts from its first building", (await pref("_currentBuilding")) === 0);
    check("one town founded", (await pref("_townCount")) === 1);
    await page.screenshot({ path: join(out, "town-founded.png") });
    await press(d, "Town/pnNewTownFounded/Window/BtnFoundedOk", 9);
    d = await dump();
    check("the greeting closes", !dialogShown(d, "pnNewTownFounded"));
    check("the button waits for the new town's buildings", !find(d, "HUD/BtnFoundNewTown"));

    // The store the page keeps: the diamonds are there after a reload, the greeting is not.
    await save();
    await page.goto(base + "?script=1&start=GamePlay", { waitUntil: "load" });
    await waitFirstFrame(page);
    await waitScene(page, "GamePlay", 60);
    await page.evaluate(() => Module._digsite_run_to(2, 1));
    d = await dump();
    check("the diamonds are kept over a reload", (await pref("_diamondsTotal")) === PAID);
    check("the greeting shows once", !dialogShown(d, "pnNewTownFounded"));

    // The record: statistics over both towns, and the achievements list.
    if (await press(d, "HUD/BtnStats", 3.5)) {
      d = await dump();
      check("the statistics panel is on screen", dialogShown(d, "pnStats"));
      const stats = find(d, "Town/pnStats/Window/Stats")?.text || "";
      check("the statistics count both towns", stats.includes("Buildings finished  18") &&
            stats.includes("Towns founded  1") && stats.includes("Best town  18 buildings"), stats);
      await page.screenshot({ path: join(out, "town-stats.png") });
      await press(d, "Town/pnStats/Window/BtnStatsClose", 5);
    }
    d = await dump();
    if (await press(d, "HUD/BtnAwards", 6.5)) {
      d = await dump();
      check("the achievements list is on screen", dialogShown(d, "pnAchievements"));
      const title = find(d, "Town/pnAchievements/Window/Title")?.text || "";
      check("the list counts what was reached", /^ACHIEVEMENTS [1-9]\d* \/ 43$/.test(title), title);
      const first = d.elements.find((e) => (e.text || "").startsWith("+ First new town"));
      check("the first new town is among them", !!first);
      await page.screenshot({ path: join(out, "town-achievements.png") });
    }
  }
  check("no errors on the page", errors.length === 0, errors.slice(0, 3).join(" | "));
} catch (e) {
  check("the test ran to its end", false, String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
}
finish();
