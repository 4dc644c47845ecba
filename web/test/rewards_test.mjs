// Nothing the player earned or paid for is lost, on a 360 x 640 phone page: a late-game save's
// DIGGER card shows MAX and a tap there costs nothing, every card's texts stay inside it; a
// TIME BONUS on screen comes back after the page is closed and opened again and is paid once;
// RESET PROGRESS keeps the NO ADS purchase and the sound switch, and its question fits its box.
//
//   node web/test/rewards_test.mjs SITE_DIR [OUT_DIR]
//
// The pages are scripted (?script=1): a frame clock and fixed steps. Screenshots go to OUT_DIR
// (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, saveNow, sleep, startWith, testPaths, waitFirstFrame,
         waitScene } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const PHONE = { width: 360, height: 640, dpr: 2 };

const dumpOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const runTo = (page, seconds) => page.evaluate((s) => Module._digsite_run_to(s, 1), seconds);
const pref = (page, key, isFloat) => page.evaluate((k, f) => {
  const v = Module.ccall("digsite_pref", "number", ["string", "number"], [k, f]);
  return Number.isNaN(v) ? null : v;
}, key, isFloat ? 1 : 0);
const find = (d, name, under = "") =>
  d.elements.find((e) => e.name === name && e.path.includes(under));
const inside = (a, b) => a.x >= b.x - 0.5 && a.y >= b.y - 0.5 && a.x + a.w <= b.x + b.w + 0.5 &&
  a.y + a.h <= b.y + b.h + 0.5;
// A tap at the middle of an element, in device pixels as the dump gives them.
const tap = (page, e) => page.evaluate((x, y) => Module._digsite_press(x, y),
                                       e.rect.x + e.rect.w / 2, e.rect.y + e.rect.h / 2);

// Writes the store out and waits until the page's storage holds it.
const save = (page) => saveNow(page, 60000);

// Sets stored values on the first scene, then opens `scene` scripted on that store.
const openWith = (page, base, scene, ints = {}, floats = {}) =>
  startWith(page, base, { ints, floats, query: `?script=1&start=${scene}`, scene });

async function reopen(page, base, scene) {
  await page.goto(base + `?script=1&start=${scene}`, { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, scene, 60);
}

async function shot(page, name) {
  await sleep(300);  // a drawn frame
  const file = join(out, name);
  await page.screenshot({ path: file });
  return file;
}

// The balance run's eight-hour player of the old rules: thirteen digger levels, twelve men bought.
const LATE = {
  ints: { _oncePrefs: 1, _privacy: 1, _Level: 1, _levelNo: 524, _speedLvl: 49, _diggerLvl: 13,
          _earningLvl: 8, diggerManCount: 12 },
  floats: { _coinsTotal: 96230.5, _speedCoins: 100000, _diggerWorkerCoins: 117300,
            _earningCoins: 132960, _rateOfCurrentWorkDoing: 0.246388614, _timeToCompleteLevel: 55 },
};

async function lateGameCards(browser, base) {
  const phone = await openPhone(browser, PHONE.width, PHONE.height, PHONE.dpr);
  const { page } = phone;
  await openWith(page, base, "GamePlay", LATE.ints, LATE.floats);
  await runTo(page, 3);
  let d = await dumpOf(page);
  const price = find(d, "Price", "BtnDIGGER"), gain = find(d, "Gain", "BtnDIGGER");
  check("late game: the DIGGER card shows MAX", price && price.text === "MAX", price && price.text);
  check("late game: the DIGGER card says the crew is full", gain && gain.text === "full crew",
        gain && gain.text);
  for (const card of ["BtnSPEED", "BtnDIGGER", "BtnEARNING"]) {
    const box = find(d, card);
    const texts = d.elements.filter((e) => e.kind === "text" && e.path.includes(`/${card}/`));
    check(`late game: ${card} shows four texts inside it`,
          box && texts.length === 4 && texts.every((t) => inside(t.rect, box.rect)),
          texts.map((t) => `'${t.text}'`).join(", "));
  }
  const earning = find(d, "Gain", "BtnEARNING");
  check("late game: the EARNING card says what a step adds per stroke",
        earning && /^\+\$[0-9.]+[KMBT]? per stroke$/.test(earning.text), earning && earning.text);
  console.log(`late-game cards: ${await shot(page, "rewards-late-cards-360x640.png")}`);
  const coins = await pref(page, "_coinsTotal", true);
  for (let i = 0; i < 3; ++i) {
    await tap(page, find(d, "BtnDIGGER"));
    await runTo(page, 3.5 + i * 0.5);
  }
  check("late game: taps on MAX cost nothing", (await pref(page, "_coinsTotal", true)) === coins,
        `${coins} -> ${await pref(page, "_coinsTotal", true)}`);
  check("late game: taps on MAX buy nothing", (await pref(page, "_diggerLvl")) === 13 &&
        (await pref(page, "diggerManCount")) === 12);
  check("late game: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
  await phone.context.close();
}

async function timeBonusKept(browser, base) {
  const phone = await openPhone(browser, PHONE.width, PHONE.height, PHONE.dpr);
  const { page } = phone;
  await openWith(page, base, "GamePlay", { _privacy: 1, _Level: 1 });
  await runTo(page, 56);
  let d = await dumpOf(page);
  const up = (dump) => dump.dialogs.some((x) => x.name === "pnLevelComplete" && x.shown);
  check("time bonus: the panel is up at 56 s", up(d));
  const text = (find(d, "RewardText") || {}).text;
  const reward = await pref(page, "_levelReward", true);
  check("time bonus: the reward waits in the store", reward > 0, String(reward));
  await save(page);
  // Closed with the panel up, opened again.
  await reopen(page, base, "GamePlay");
  const coins = await pref(page, "_coinsTotal", true);
  await runTo(page, 1.5);
  d = await dumpOf(page);
  check("time bonus: offered again after the page was closed", up(d));
  check("time bonus: the same amount", (find(d, "RewardText") || {}).text === text,
        `${JSON.stringify(text)} / ${JSON.stringify((find(d, "RewardText") || {}).text)}`);
  console.log(`time bonus again: ${await shot(page, "rewards-time-bonus-again-360x640.png")}`);
  const claim = find(d, "BtnClaim");
  check("time bonus: CLAIM takes the tap", claim && (await tap(page, claim)) === 1);
  await runTo(page, 1.6);
  const paid = await pref(page, "_coinsTotal", true);
  check("time bonus: the claim pays the reward", Math.abs(paid - (coins + reward)) < 1e-3,
        `${coins} + ${reward} -> ${paid}`);
  check("time bonus: stored as claimed", (await pref(page, "_levelReward", true)) < 0);
  await save(page);
  await reopen(page, base, "GamePlay");
  await runTo(page, 1.5);
  d = await dumpOf(page);
  check("time bonus: not offered a second time", !up(d));
  check("time bonus: not paid a second time", (await pref(page, "_coinsTotal", true)) === paid);
  check("time bonus: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
  await phone.context.close();
}

async function resetKeeps(browser, base) {
  const phone = await openPhone(browser, PHONE.width, PHONE.height, PHONE.dpr);
  const { page } = phone;
  await openWith(page, base, "MainMenu", { _privacy: 1, removeAds: 1, _soundOn: 0, _oncePrefs: 1 },
                 { _coinsTotal: 1234 });
  await runTo(page, 1);
  let d = await dumpOf(page);
  await tap(page, find(d, "BtnReset"));
  await runTo(page, 2);
  d = await dumpOf(page);
  const warning = find(d, "Warning", "dailReset"), box = find(d, "Window", "dailReset");
  check("reset: the question says NO ADS and the sound setting stay",
        warning && /NO ADS/.test(warning.text) && /sound/.test(warning.text) && /stay/.test(warning.text),
        warning && JSON.stringify(warning.text));
  check("reset: the question lies inside its box", warning && box && inside(warning.rect, box.rect));
  console.log(`reset question: ${await shot(page, "rewards-reset-question-360x640.png")}`);
  const yes = find(d, "BtnResetYes");
  check("reset: RESET takes the tap", yes && (await tap(page, yes)) === 1);
  await runTo(page, 2.5);
  check("reset: NO ADS kept", (await pref(page, "removeAds")) === 1);
  check("reset: the sound switch kept", (await pref(page, "_soundOn")) === 0);
  check("reset: the progress cleared", (await pref(page, "_coinsTotal", true)) === null &&
        (await pref(page, "_oncePrefs")) === null);
  check("reset: the consent is asked again", (await pref(page, "_privacy")) === null);
  check("reset: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
  await phone.context.close();
}

const { browser, base, finishWith } = await openSite(results, site);
await finishWith(async () => {
  await lateGameCards(browser, base);
  await timeBonusKept(browser, base);
  await resetKeeps(browser, base);
});
