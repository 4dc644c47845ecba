// The page's language and display settings on a 360 x 640 phone: a page in a Spanish browser
// starts in Spanish, an English one stays exactly English, the settings' LANGUAGE screen
// switches the language at once, the DISPLAY screen's notation and switches are stored, every
// choice is there again after a reload, and presses vibrate where the browser can.
//
//   node web/test/lang_test.mjs SITE_DIR [OUT_DIR]
//
// Pages are scripted (?script=1), played by taps at the buttons' rectangles in the UI dump.
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, saveNow, startWith, testPaths, waitFirstFrame,
         waitScene } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

// A phone whose browser prefers `languages`; navigator.vibrate is counted.
async function phone(browser, languages) {
  const p = await openPhone(browser, 360, 640, 2);
  await p.page.evaluateOnNewDocument((langs) => {
    Object.defineProperty(navigator, "languages", { get: () => langs });
    Object.defineProperty(navigator, "language", { get: () => langs[0] });
    window.digsiteVibrations = 0;
    navigator.vibrate = () => { window.digsiteVibrations++; return true; };
  }, languages);
  return p;
}

const dump = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const pref = (page, key) =>
  page.evaluate((k) => Module.ccall("digsite_pref", "number", ["string", "number"], [k, 0]), key);
let clock = 0;
const runTo = (page, s) => { clock = s; return page.evaluate((t) => Module._digsite_run_to(t, 1), s); };
async function tap(page, op) {
  const d = await dump(page);
  const b = d.elements.find((e) => e.kind === "button" && (e.operations || []).includes(op));
  if (!b) throw new Error(`no button on screen for ${op}`);
  const taken = await page.evaluate((x, y) => Module._digsite_press(x, y),
                                    b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
  if (!taken) throw new Error(`the tap on ${op} was not taken`);
  await runTo(page, clock + 0.5);
}
const textOf = async (page, name) => {
  const e = (await dump(page)).elements.find((x) => x.name === name);
  return e ? e.text : "";
};

async function openPlay(page, base) {
  clock = 0;
  await startWith(page, base, { ints: { _privacy: 1, _Level: 1 }, query: "?script=1&start=GamePlay",
                               scene: "GamePlay" });
  await runTo(page, 3);
}

const { browser, base, finishWith } = await openSite(results, site, { failName: "finished" });
await finishWith(async () => {
  // An English browser: every text as it always was.
  {
    const { page, context, errors } = await phone(browser, ["en-US", "en"]);
    await openPlay(page, base);
    check("an English browser: the HUD in English", (await textOf(page, "LevelText")).startsWith("Level No. "),
          await textOf(page, "LevelText"));
    check("an English browser: no text stands for another",
          (await dump(page)).elements.every((e) => !("source" in e)));
    check("an English browser: no errors", errors.length === 0, errors.join("; "));
    await context.close();
  }

  const { page, context, errors } = await phone(browser, ["es-ES", "es", "en"]);
  await openPlay(page, base);
  const level = await textOf(page, "LevelText");
  check("a Spanish browser starts in Spanish", level.startsWith("Nivel"), level);
  check("no language is stored until the player chooses one", Number.isNaN(await pref(page, "_language")));
  await page.screenshot({ path: join(out, "lang-es-play.png") });

  await tap(page, "BtnPause");
  await tap(page, "SettingBtn");
  const settings = (await dump(page)).elements.filter((e) => e.kind === "button").map((e) => e.text);
  check("the settings in Spanish name the language screen", settings.includes("IDIOMA"), settings.join(" | "));
  await page.screenshot({ path: join(out, "lang-es-settings.png") });
  await tap(page, "OpenLanguage");
  await tap(page, "ChooseGerman");
  check("German chosen: stored", (await pref(page, "_language")) === 3);
  const buttons = (await dump(page)).elements.filter((e) => e.kind === "button").map((e) => e.text);
  check("German chosen: the screen is German at once", buttons.includes("ZURÜCK"), buttons.join(" | "));
  await tap(page, "CloseScreens");
  await tap(page, "OpenDisplay");
  await tap(page, "NextNotation");
  await tap(page, "ToggleLargeText");
  check("the notation is stored", (await pref(page, "_notation")) === 1);
  check("larger text is stored", (await pref(page, "_largeText")) === 1);
  await page.screenshot({ path: join(out, "lang-de-display.png") });
  check("presses vibrate where the browser can",
        (await page.evaluate(() => window.digsiteVibrations)) > 0);
  await tap(page, "ToggleHaptics");
  const before = await page.evaluate(() => window.digsiteVibrations);
  await tap(page, "CloseScreens");
  check("vibration switched off: presses are still", (await page.evaluate(() => window.digsiteVibrations)) === before);
  await saveNow(page);

  // Reloaded in the same Spanish browser: the player's German and settings stand.
  await page.goto(base + "?script=1&start=GamePlay", { waitUntil: "load" });
  clock = 0;
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  await runTo(page, 3);
  const again = await textOf(page, "LevelText");
  check("after a reload: still German", again.startsWith("Stufe"), again);
  check("after a reload: the notation, larger text and vibration kept",
        (await pref(page, "_notation")) === 1 && (await pref(page, "_largeText")) === 1 &&
        (await pref(page, "_haptics")) === 0);
  await page.screenshot({ path: join(out, "lang-de-play-larger.png") });
  check("no errors in the page", errors.length === 0, errors.join("; "));
  await context.close();
});
