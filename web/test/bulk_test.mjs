// Less tapping, on a 360 x 640 phone and with a keyboard: the BUY switch of the upgrade cards
// (×1, ×10, MAX) and a ×10 tap buying ten levels, the keys (1, 2, 3, B, P) pressing what the
// buttons press and nothing under a dialog, the settings' KEYS and FOREMEN panels opened by
// touch, a foreman bought with coins and claiming the TIME BONUS, and a late town's cards at ×10.
//
//   node web/test/bulk_test.mjs SITE_DIR [OUT_DIR]
//
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, openPhone, serve, sleep, until, waitFirstFrame,
         waitScene } from "./harness.mjs";

const { check, finish } = checks();

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-bulk-")));

const pref = (page, key, isFloat = false) => page.evaluate((k, f) => {
  const v = Module.ccall("digsite_pref", "number", ["string", "number"], [k, f]);
  return Number.isNaN(v) ? null : v;
}, key, isFloat ? 1 : 0);
const dump = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const find = (d, name) => d.elements.find((e) => e.name === name);
const waitFor = (seconds, test) => until(seconds * 1000, test);
// Taps the middle of the button bound to `op` once it takes taps, in CSS pixels.
async function tapOp(page, op) {
  const b = await waitFor(20, async () => (await dump(page)).elements.find(
    (e) => e.kind === "button" && e.interactable && e.pressable && !(e.readyIn > 0) &&
           (e.operations || []).includes(op)));
  if (!b) return false;
  const k = await page.evaluate(() => 1 / devicePixelRatio);
  await page.touchscreen.tap((b.rect.x + b.rect.w / 2) * k, (b.rect.y + b.rect.h / 2) * k);
  await sleep(150);
  return true;
}
const shown = async (page, name) => !!find(await dump(page), name);

// A phone in play whose store holds `values` (ints, and floats by name) besides the consent.
async function openPlay(values) {
  const phone = await openPhone(browser, 360, 640, 2);
  const { page } = phone;
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  await page.evaluate(async (v) => {
    for (const [k, x] of Object.entries(v.ints))
      Module.ccall("digsite_set_pref_int", null, ["string", "number"], [k, x]);
    for (const [k, x] of Object.entries(v.floats))
      Module.ccall("digsite_set_pref_float", null, ["string", "number"], [k, x]);
    const before = Module.digsiteStoreWrites || 0;
    Module._digsite_save();
    while ((Module.digsiteStoreWrites || 0) === before) await new Promise((r) => setTimeout(r, 50));
  }, values);
  await page.goto(base + "?start=GamePlay", { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  return phone;
}

const fresh = { ints: { _privacy: 1, _Level: 1, _oncePrefs: 1, _levelNo: 1, _speedLvl: 1,
                        _diggerLvl: 1, _earningLvl: 1 },
                floats: { _coinsTotal: 9000, _speedCoins: 1, _diggerWorkerCoins: 1, _earningCoins: 1,
                          _rateOfCurrentWorkDoing: 0.1, _timeToCompleteLevel: 55 } };

// --- the switch, a ×10 tap, the keys ------------------------------------------------------------
{
  const { page, context, errors } = await openPlay(fresh);
  await sleep(600);
  const label = (await dump(page)).elements.find((e) => e.path === "HUD/BtnBuyAmount/Label");
  check("the switch starts at ×1", label?.text === "×1", label?.text);
  await tapOp(page, "CycleBuyAmount");
  check("a tap on the switch: ×10, stored", (await pref(page, "_bulkBuy")) === 1);
  const d = await dump(page);
  const level = d.elements.find((e) => e.path === "HUD/BtnSPEED/Level");
  check("the SPEED card names the ten levels", level?.text === "Speed Level 1 → 11", level?.text);
  await page.screenshot({ path: join(out, "bulk-cards-x10.png") });
  await tapOp(page, "AddSpeed");
  check("a ×10 tap buys ten levels", (await waitFor(5, async () => (await pref(page, "_speedLvl")) === 11)) !== null,
        String(await pref(page, "_speedLvl")));
  await page.keyboard.press("Digit2");
  check("key 2 buys the DIGGER card's ten (nine men: up to the full crew)",
        (await waitFor(5, async () => (await pref(page, "_diggerLvl")) === 10)) !== null,
        String(await pref(page, "_diggerLvl")));
  await page.keyboard.press("KeyB");
  check("key B: MAX", (await waitFor(5, async () => (await pref(page, "_bulkBuy")) === 2)) !== null);
  await page.keyboard.press("KeyB");
  await waitFor(5, async () => (await pref(page, "_bulkBuy")) === 0);
  const earning = await pref(page, "_earningLvl");
  await page.keyboard.press("Digit3");
  check("key 3 at ×1 buys one EARNING level",
        (await waitFor(5, async () => (await pref(page, "_earningLvl")) === earning + 1)) !== null);
  await page.keyboard.press("KeyP");
  check("key P pauses", (await waitFor(5, () => shown(page, "dailPause"))) !== null);
  await sleep(600);
  const speed = await pref(page, "_speedLvl");
  await page.keyboard.press("Digit1");
  await sleep(300);
  check("under the pause dialog key 1 buys nothing", (await pref(page, "_speedLvl")) === speed);
  await page.keyboard.press("KeyP");
  check("key P again resumes", (await waitFor(5, async () => !(await shown(page, "dailPause")))) !== null);

  check("no page errors", errors.length === 0, errors.join("; "));
  await context.close();
}

// --- the settings' panels by touch, a foreman bought and at work ------------------------------
{
  const { page, context, errors } = await openPlay(fresh);
  // Past the play field's fade-in, which brings the play controls (and their tap guard) up anew.
  await sleep(2500);
  const paused = await tapOp(page, "BtnPause") && (await waitFor(5, () => shown(page, "dailPause"))) !== null;
  if (!paused) await page.screenshot({ path: join(out, "bulk-pause-missed.png") });
  check("pause by touch", paused, JSON.stringify(find(await dump(page), "BtnPause")));
  await tapOp(page, "SettingBtn");
  await tapOp(page, "OpenKeys");
  const keys = await waitFor(5, async () => (await dump(page)).elements.filter((e) => e.path.startsWith("PlayScreen/pnKeys/")));
  const listed = (keys || []).map((e) => e.text || "").join(" | ");
  check("the KEYS panel lists the keys", ["buy SPEED", "CLAIM the TIME BONUS", "pause, and RESUME", "Esc"]
        .every((t) => listed.includes(t)), listed);
  await sleep(500);
  await page.screenshot({ path: join(out, "bulk-keys.png") });
  await tapOp(page, "CloseKeys");
  await tapOp(page, "OpenForemen");
  await sleep(500);
  await page.screenshot({ path: join(out, "bulk-foremen.png") });
  const coins = await pref(page, "_coinsTotal", true);
  await tapOp(page, "PressClaimer");
  check("the claimer bought with 1000 coins", (await waitFor(5, async () => (await pref(page, "_foremanClaimer")) === 1)) !== null &&
        Math.abs((await pref(page, "_coinsTotal", true)) - (coins - 1000)) < 0.01);
  await tapOp(page, "CloseForemen");
  await tapOp(page, "Steering");
  await tapOp(page, "BtnResume");
  const levelNo = await pref(page, "_levelNo");
  check("the claimer claims the TIME BONUS when it comes",
        (await waitFor(90, async () => (await pref(page, "_levelNo")) === levelNo + 1)) !== null);
  check("no page errors", errors.length === 0, errors.join("; "));
  await context.close();
}

// --- a late town's cards at ×10 ---------------------------------------------------------------
{
  const late = { ints: { ...fresh.ints, _levelNo: 197, _speedLvl: 32, _diggerLvl: 10, diggerManCount: 9,
                         _earningLvl: 7, _bulkBuy: 1, _currentBuilding: 42 },
                 floats: { ...fresh.floats, _coinsTotal: 19613.23, _speedCoins: 38200, _diggerWorkerCoins: 23400,
                           _earningCoins: 50800, _rateOfCurrentWorkDoing: 0.2214 } };
  const { page, context } = await openPlay(late);
  await sleep(1500);
  const d = await dump(page);
  const texts = ["HUD/BtnSPEED/Level", "HUD/BtnDIGGER/Price", "HUD/BtnEARNING/Level"].map(
    (p) => d.elements.find((e) => e.path === p)?.text);
  check("a late town's cards at ×10", texts[0] === "Speed Level 32 → 42" && texts[1] === "MAX" &&
        texts[2] === "Earning Level 7 → 17", texts.join(" | "));
  await page.screenshot({ path: join(out, "bulk-late-x10.png") });
  await context.close();
}

await browser.close();
server.close();
finish();
