// The page's dialogs, screens and back button on a phone of 360 x 640, played by taps at the
// buttons' rectangles in the UI dump: the pause stands after the settings, an advert's button
// shows only where it can act, the second tap of a double tap never lands on the screen the
// first one opened, and the back button acts on the topmost thing on screen.
//
//   node web/test/dialogs_test.mjs SITE_DIR [OUT_DIR]
//
// The pages are scripted (?script=1): a frame clock and fixed steps, so that every moment
// repeats. Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, saveNow, startWith, testPaths,
         waitFirstFrame } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const PHONE = { width: 360, height: 640, dpr: 2 };

// One scripted page, with the unscaled clock its driver has reached.
class Page {
  constructor(phone) {
    Object.assign(this, phone);
    this.t = 0;
  }
  dump() {
    return this.page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
  }
  async runTo(seconds) {
    this.t = seconds;
    await this.page.evaluate((s) => Module._digsite_run_to(s, 1), seconds);
  }
  wait(seconds) {
    return this.runTo(this.t + seconds);
  }
  // The shown element named `op`, or the shown button bound to `op`.
  async find(op) {
    const d = await this.dump();
    return d.elements.find((e) => e.name === op ||
                                  (e.kind === "button" && (e.operations || []).includes(op)));
  }
  pressAt(x, y) {
    return this.page.evaluate((px, py) => Module._digsite_press(px, py), x, y);
  }
  // A tap at the centre of the button bound to `op`, then time for what it opened to take taps.
  async tap(op, settle = 0.5) {
    const b = await this.find(op);
    if (!b) throw new Error(`no button on screen for ${op}`);
    const taken = await this.pressAt(b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
    if (!taken) throw new Error(`the tap on ${op} was not taken`);
    if (settle) await this.wait(settle);
    return b;
  }
  // The phone's back button, as the page hands it to the game, and the frame that reads it.
  async back() {
    await this.page.evaluate(() => Module._digsite_back());
    await this.wait(1 / 60);
  }
  pref(key, isFloat = false) {
    return this.page.evaluate((k, f) => Module.ccall("digsite_pref", "number", ["string", "number"],
                                                     [k, f ? 1 : 0]), key, isFloat);
  }
  async frontDialog() {
    const d = await this.dump();
    const shown = d.dialogs.find((x) => x.shown);
    return shown ? shown.name : "";
  }
  async shot(name) {
    await new Promise((r) => setTimeout(r, 300));  // a drawn frame
    await this.page.screenshot({ path: join(out, `dialogs-${name}.png`) });
  }
}

const save = (page) => saveNow(page, 60000);

// A scripted page on a profile of its own: `prefs` stored first, then `query` in the address.
async function open(browser, base, { prefs = {}, query = "", scene = "" } = {}) {
  const phone = await openPhone(browser, PHONE.width, PHONE.height, PHONE.dpr);
  const { page } = phone;
  await startWith(page, base, { ints: prefs, query: "?script=1" + query, scene });
  return new Page(phone);
}

const PLAYER = { _privacy: 1, _Level: 1 };

const { browser, base, finishWith } = await openSite(results, site);
const pages = [];
async function section(name, fn) {
  try {
    await fn();
  } catch (e) {
    check(`${name}: finished`, false, String(e && e.stack || e));
  }
}
await finishWith(async () => {
  await section("pause and settings, adverts removed", async () => {
    const p = await open(browser, base, { prefs: PLAYER, query: "&start=GamePlay", scene: "GamePlay" });
    pages.push(p);
    await p.runTo(10);
    await p.tap("BtnPause");
    await p.tap("SettingBtn");
    await p.tap("Steering");
    check("DONE in the settings gives the pause dialog back", (await p.frontDialog()) === "dailPause");
    const coins = await p.pref("_coinsTotal", true);
    await p.wait(70);
    await p.shot("paused-after-settings");
    check("the pause stands after the settings: no coin comes in",
          (await p.pref("_coinsTotal", true)) === coins, `${coins} -> ${await p.pref("_coinsTotal", true)}`);
    check("the pause stands after the settings: no time bonus",
          !(await p.find("ClaimReward")) && (await p.frontDialog()) === "dailPause");

    // REMOVE ADS from the play scene's settings, then on to the time bonus.
    await p.tap("SettingBtn");
    await p.tap("BtnRemoveAds");
    await p.tap("BtnRemoveAdsYes");
    await p.tap("Steering");
    await p.tap("BtnResume");
    check("adverts removed: the HUD's AD button is gone", !(await p.find("ShowInterstitial")));
    await p.wait(57);
    check("adverts removed: the time bonus shows", !!(await p.find("ClaimReward")));
    check("adverts removed: CLAIM X2 is gone", !(await p.find("ClaimRewardDubleUp")));
    await p.shot("reward-adverts-removed");
  });

  await section("a video on the way", async () => {
    const p = await open(browser, base, { prefs: PLAYER, query: "&start=GamePlay", scene: "GamePlay" });
    pages.push(p);
    await p.runTo(57);
    const x2 = await p.find("ClaimRewardDubleUp");
    check("adverts on: CLAIM X2 takes a tap", !!x2 && x2.pressable && x2.interactable);
    check("adverts on: no reason line under a pressable X2", !(await p.find("VideoWaiting")));
    await p.tap("ClaimRewardDubleUp");
    check("the rewarded video shows", !!(await p.find("Close")));
    await p.shot("advert");
    await p.back();
    await p.wait(0.5);
    check("back closes the advert as its Skip does", !(await p.find("Close")));
    check("back on the advert does not reach the game below",
          (await p.frontDialog()) === "pnLevelComplete" && !(await p.find("BtnResume")));
    check("a skipped video pays nothing: the reward still waits", (await p.pref("_levelNo")) === 1);
  });

  await section("no consent", async () => {
    const p = await open(browser, base, { query: "&start=GamePlay", scene: "GamePlay" });
    pages.push(p);
    await p.runTo(57);
    check("without consent: CLAIM X2 is gone", !!(await p.find("ClaimReward")) &&
          !(await p.find("ClaimRewardDubleUp")));
    check("without consent: the AD button is gone", !(await p.find("ShowInterstitial")));
  });

  await section("double taps", async () => {
    const cases = [
      { name: "BACK on the level selection", query: "&start=MainMenu", scene: "MainMenu",
        before: ["BtnPlay"], op: "BtnMainMenu", untouched: "dailReset" },
      { name: "MAIN MENU in the pause dialog", query: "&start=GamePlay", scene: "GamePlay",
        before: ["BtnPause"], op: "BtnMainMenu", untouched: "dailExit" },
    ];
    for (const c of cases) {
      const p = await open(browser, base, { prefs: PLAYER, query: c.query, scene: c.scene });
      pages.push(p);
      await p.runTo(3);
      for (const op of c.before) await p.tap(op);
      const b = await p.tap(c.op, 0);
      await p.wait(0.15);
      const second = await p.pressAt(b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
      await p.wait(0.5);
      const d = await p.dump();
      check(`${c.name}: the second tap of a double tap is lost`,
            !second && d.scene === "MainMenu" && !(await p.find(c.untouched)) &&
            !d.dialogs.some((x) => x.shown), JSON.stringify(d.dialogs));
      await p.shot(`double-tap-${c.untouched}`);
    }
  });

  await section("back on the welcome-back panel", async () => {
    const first = await open(browser, base, { prefs: PLAYER, query: "&start=GamePlay", scene: "GamePlay" });
    await first.runTo(40);
    await save(first.page);
    await first.page.goto(base + "?script=1&start=GamePlay&away=3600", { waitUntil: "load" });
    await waitFirstFrame(first.page);
    const p = new Page(first);
    pages.push(p);
    await p.runTo(1);
    check("the welcome-back panel shows", (await p.frontDialog()) === "pnWelcomeBack");
    const coins = await p.pref("_coinsTotal", true);
    await p.back();
    await p.wait(2);
    check("back on the welcome-back panel collects", (await p.pref("_coinsTotal", true)) > coins);
    check("back on the welcome-back panel does not pause the game below",
          (await p.frontDialog()) === "" && !!(await p.find("BtnPause")));
    await p.shot("welcome-back-after-back");
  });

  await section("back on the finished building", async () => {
    const p = await open(browser, base, { prefs: PLAYER, query: "&start=GamePlay", scene: "GamePlay" });
    pages.push(p);
    await p.runTo(64);
    if ((await p.frontDialog()) === "pnLevelComplete") await p.tap("ClaimReward");
    check("the finished building shows", (await p.frontDialog()) === "dialLevelComplete");
    await p.shot("building-finished");
    await p.back();
    await p.wait(0.1);
    const d = await p.dump();
    check("back on the finished building goes on to the next level",
          d.scene === "Loading" && (await p.pref("_Level")) === 2, d.scene);
  });

  // A player's page (not scripted), and the browser's own back button: QUIT on a page starts
  // over from the first scene, which writes the store as every scene change does.
  await section("back on the consent screen", async () => {
    const phone = await openPhone(browser, PHONE.width, PHONE.height, PHONE.dpr);
    const p = new Page(phone);
    pages.push(p);
    await phone.page.goto(base, { waitUntil: "load" });
    await waitFirstFrame(phone.page);
    await new Promise((r) => setTimeout(r, 1500));
    check("the consent screen shows", (await p.frontDialog()) === "pnPrivacy");
    await phone.page.touchscreen.tap(5, 320);  // the dimmed backdrop: arms the back button
    await new Promise((r) => setTimeout(r, 500));
    const writes = await phone.page.evaluate(() => Module.digsiteStoreWrites || 0);
    await phone.page.evaluate(() => history.back());
    const started = await phone.page.waitForFunction(
      (w) => (Module.digsiteStoreWrites || 0) > w, { timeout: 10000, polling: 50 }, writes)
      .then(() => true, () => false);
    check("back on the consent screen declines, as QUIT does: the page starts over", started);
    check("back on the consent screen never consents", (await p.pref("_privacy")) !== 1);
    check("back on the consent screen: the page stays, on the consent screen",
          phone.page.url().startsWith(base) && (await p.frontDialog()) === "pnPrivacy");
    await p.shot("consent-after-back");
  });

  for (const p of pages)
    check("no console error", p.errors.length === 0, p.errors.slice(0, 3).join(" | "));
}, `screenshots in ${out}`);
