// The page on a 360 x 640 phone tells one goal and keeps its numbers in their boxes: a fresh
// game's goal line and bonus label; a late save at the largest balance a save can hold, with
// the town complete, where every text stays inside its box and no dialog claims a building in
// a minute of hauling; and the last building's last part, whose town-complete dialog a tap on
// CONTINUE closes.
//
//   node web/test/goal_test.mjs SITE_DIR [OUT_DIR]
//
// Scripted pages (?script=1): a frame clock and fixed steps. Screenshots go to OUT_DIR (default:
// SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, sleep, startWith, testPaths } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const DPR = 2;
const FLT_MAX = 3.4028234663852886e38;
const INT_MAX = 2147483647;
// The last building's design: its stored part count and how many parts it has in all.
const SPIRE_KEY = "totalPartsHaveBuildBuilding41Spire";
const SPIRE_PARTS = 252;

const dumpOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const runTo = (page, seconds) => page.evaluate((s) => Module._digsite_run_to(s, 0), seconds);
const find = (d, name) => d.elements.find((e) => e.name === name);
const shown = (d, name) => d.dialogs.some((g) => g.name === name && g.shown);
const inside = (a, b) => a.x >= b.x - 0.5 && a.y >= b.y - 0.5 && a.x + a.w <= b.x + b.w + 0.5 &&
                         a.y + a.h <= b.y + b.h + 0.5;

// A page in play on a profile of its own, with these stored values set first.
async function openPlay(browser, base, ints = {}, floats = {}) {
  const phone = await openPhone(browser, 360, 640, DPR);
  const { page } = phone;
  await startWith(page, base, { ints: { _privacy: 1, _Level: 1, ...ints }, floats,
                               query: "?script=1&start=GamePlay", scene: "GamePlay" });
  return phone;
}

// Every text's lines inside its box.
function textsFit(what, d) {
  const texts = d.elements.filter((e) => e.kind === "text");
  const spilt = texts.filter((e) => !e.textBox || !inside(e.textBox, e.rect));
  check(`${what}: every text stays inside its box`, texts.length > 10 && spilt.length === 0,
        spilt.slice(0, 3).map((e) => `${e.path} '${e.text}'`).join("; ") || `${texts.length} texts`);
}

const { browser, base, finishWith } = await openSite(results, site);
await finishWith(async () => {
  // A fresh game: the first building and the bonus's countdown.
  {
    const phone = await openPlay(browser, base);
    await runTo(phone.page, 5);
    await sleep(300);
    const d = await dumpOf(phone.page);
    const goal = find(d, "GoalText"), bonus = find(d, "BonusText");
    check("fresh: the goal line names the first building", goal && goal.text === "Building 1 of 42 \u00b7 Hut \u00b7 0 %",
          goal && goal.text);
    check("fresh: the bonus bar says when its bonus comes", bonus && /^Bonus in 0:5\d$/.test(bonus.text),
          bonus && bonus.text);
    textsFit("fresh", d);
    await phone.page.screenshot({ path: join(out, "goal-fresh-360x640.png") });
    check("fresh: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
    await phone.context.close();
  }

  // A late save: the town complete, every amount and level at the largest a save can hold.
  {
    const ints = { _oncePrefs: 1, _currentBuilding: 42, _levelNo: INT_MAX, _speedLvl: INT_MAX,
                   _diggerLvl: INT_MAX, _earningLvl: INT_MAX };
    const floats = { _coinsTotal: FLT_MAX, _speedCoins: FLT_MAX, _diggerWorkerCoins: FLT_MAX,
                     _earningCoins: FLT_MAX, _rateOfCurrentWorkDoing: 0.5, _timeToCompleteLevel: 55 };
    const phone = await openPlay(browser, base, ints, floats);
    await runTo(phone.page, 5);
    await sleep(300);
    const d = await dumpOf(phone.page);
    const goal = find(d, "GoalText"), coins = find(d, "CoinsText");
    check("late: the goal line says the town is complete",
          goal && goal.text === "Town complete \u00b7 42 of 42 built", goal && goal.text);
    check("late: the largest balance in the short form", coins && coins.text === "$ 340Ud", coins && coins.text);
    textsFit("late", d);
    await phone.page.screenshot({ path: join(out, "goal-late-360x640.png") });
    let claimed = [];
    for (let t = 10; t <= 70; t += 5) {
      await runTo(phone.page, t);
      const now = await dumpOf(phone.page);
      for (const name of ["dialLevelComplete", "dialTownComplete"])
        if (shown(now, name)) claimed.push(`${name} at ${t} s`);
    }
    check("late: a minute of hauling, no dialog claims a building", claimed.length === 0, claimed.join(", "));
    check("late: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
    await phone.context.close();
  }

  // The last building one part short: the town-complete moment, closed by a tap.
  {
    const phone = await openPlay(browser, base, { _currentBuilding: 41, [SPIRE_KEY]: SPIRE_PARTS - 1 });
    let d = null;
    for (let t = 5; t <= 240; t += 5) {
      await runTo(phone.page, t);
      d = await dumpOf(phone.page);
      if (shown(d, "dialTownComplete") || shown(d, "dialLevelComplete")) break;
    }
    check("last part: the town-complete dialog", d && shown(d, "dialTownComplete"),
          d && d.dialogs.map((g) => g.name).join(", "));
    check("last part: no building dialog", d && !shown(d, "dialLevelComplete"));
    await sleep(300);
    await phone.page.screenshot({ path: join(out, "goal-town-complete-360x640.png") });
    textsFit("town complete", d);
    const t = d.time;
    await runTo(phone.page, t + 1);  // past the dialog's tap guard
    const button = find(await dumpOf(phone.page), "BtnTownContinue");
    const pressed = button && await phone.page.evaluate(
      (x, y) => Module._digsite_press(x, y), button.rect.x + button.rect.w / 2, button.rect.y + button.rect.h / 2);
    await runTo(phone.page, t + 1.5);
    const after = await dumpOf(phone.page);
    check("last part: a tap on CONTINUE closes the dialog", pressed === 1 && !shown(after, "dialTownComplete"),
          `pressed ${pressed}`);
    const goal = find(after, "GoalText");
    check("last part: the goal line says the town is complete",
          goal && goal.text === "Town complete \u00b7 42 of 42 built", goal && goal.text);
    check("last part: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
    await phone.context.close();
  }
}, `screenshots in ${out}`);
