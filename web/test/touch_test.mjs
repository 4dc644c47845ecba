// Touch targets in the page: on a 360 x 640 phone at device pixel ratios 1, 2 and 3 every button
// a tap can reach (the main menu, the play scene's HUD, the pause dialog and the settings, each
// reached by tapping) is at least 44 CSS pixels each way; a phone held sideways (844 x 390) gets
// the turn-to-portrait screen over the game, which plays and saves on beneath it and shows again
// once the phone is upright. PRIVACY POLICY on the consent screen opens the site's own policy page,
// which the service worker keeps with the game's files.
//
//   node web/test/touch_test.mjs SITE_DIR [OUT_DIR]
//
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, sleep, startWith, testPaths, waitFirstFrame,
         waitScene } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const MIN_CSS = 44;
const dumpOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const find = (d, name) => d.elements.find((e) => e.name === name);
// A button a tap reaches, as the layout rules count them; the advert's own band is not the game's.
const reachable = (d) => d.elements.filter((e) => e.kind === "button" && e.interactable && !e.covered &&
                                                  e.canvas !== "Test Banner");
const show = (e) => `${e.path} ${(e.rect.w).toFixed(0)}x${(e.rect.h).toFixed(0)} px`;

// Every reachable button of the dump at least MIN_CSS CSS pixels each way.
function checkTargets(what, d, dpr) {
  const buttons = reachable(d);
  const small = buttons.filter((e) => e.rect.w / dpr < MIN_CSS - 0.5 || e.rect.h / dpr < MIN_CSS - 0.5);
  check(`${what}: buttons to tap`, buttons.length > 0, `${buttons.length}`);
  check(`${what}: every button at least ${MIN_CSS} CSS px`, small.length === 0,
        small.slice(0, 5).map(show).join("; "));
}

// Taps a button by its place on the canvas, as a finger would, then lets its dialog's tap guard
// pass.
async function tap(page, d, name, dpr) {
  const b = find(d, name);
  if (!check(`${name} is on screen`, !!b && b.pressable)) return false;
  await page.touchscreen.tap((b.rect.x + b.rect.w / 2) / dpr, (b.rect.y + b.rect.h / 2) / dpr);
  await sleep(700);
  return true;
}

// A page on a fresh profile that has accepted the privacy policy (adverts, the banner among
// them, wait for that), at the first level.
async function openGame(browser, base, w, h, dpr, start) {
  const phone = await openPhone(browser, w, h, dpr);
  const { page } = phone;
  await startWith(page, base, { ints: { _privacy: 1, _Level: 1 }, query: `?start=${start}`, scene: start });
  return phone;
}

const rotateShown = (page) => page.evaluate(() => {
  const r = document.getElementById("rotate").getBoundingClientRect();
  const shown = getComputedStyle(document.getElementById("rotate")).display !== "none";
  return { shown, covers: shown && r.width >= innerWidth && r.height >= innerHeight,
           text: document.getElementById("rotate").innerText.trim().split("\n")[0] };
});

const { browser, base, finishWith } = await openSite(results, site);
await finishWith(async () => {
  for (const dpr of [1, 2, 3]) {
    const tag = `360x640@${dpr}`;
    const menu = await openGame(browser, base, 360, 640, dpr, "MainMenu");
    await sleep(500);
    checkTargets(`${tag} main menu`, await dumpOf(menu.page), dpr);
    check(`${tag}: no turn-to-portrait screen upright`, !(await rotateShown(menu.page)).shown);
    await menu.page.screenshot({ path: join(out, `touch-menu-${tag}.png`) });
    await menu.context.close();

    const play = await openGame(browser, base, 360, 640, dpr, "GamePlay");
    await sleep(3000);
    let d = await dumpOf(play.page);
    check(`${tag}: the banner shows in play`, !!find(d, "Banner"));
    checkTargets(`${tag} play`, d, dpr);
    await play.page.screenshot({ path: join(out, `touch-play-${tag}.png`) });
    if (await tap(play.page, d, "BtnPause", dpr)) {
      d = await dumpOf(play.page);
      check(`${tag}: the pause dialog is up`, d.dialogs.some((x) => x.name === "dailPause" && x.shown));
      checkTargets(`${tag} pause`, d, dpr);
      await play.page.screenshot({ path: join(out, `touch-pause-${tag}.png`) });
      if (await tap(play.page, d, "BtnSettingBtn", dpr)) {
        d = await dumpOf(play.page);
        check(`${tag}: the settings are up`, d.dialogs.some((x) => x.name === "pnSetting" && x.shown));
        checkTargets(`${tag} settings`, d, dpr);
        await play.page.screenshot({ path: join(out, `touch-settings-${tag}.png`) });
      }
    }
    check(`${tag}: no console error`, play.errors.length === 0, play.errors.slice(0, 3).join(" | "));
    await play.context.close();
  }

  // The consent screen's PRIVACY POLICY: the site's page, in a new tab, readable and kept offline.
  {
    const phone = await openPhone(browser, 360, 640, 2);
    const { page } = phone;
    await page.goto(base, { waitUntil: "load" });
    await waitFirstFrame(page);
    await waitScene(page, "Privacy", 60);
    await sleep(600);
    const d = await dumpOf(page);
    checkTargets("360x640@2 consent", d, 2);
    // window.open is replaced by a recorder: a headless browser's new tab would hold the tap.
    await page.evaluate(() => {
      window.open = (...args) => { window.digsiteOpened = args; return null; };
    });
    if (await tap(page, d, "BtnPolicy", 2)) {
      const opened = await page.evaluate(() => window.digsiteOpened || null);
      const want = new URL("privacy.html", base).href;
      check("PRIVACY POLICY opens the site's policy page in a new tab",
            opened && opened[0] === want && opened[1] === "_blank", JSON.stringify(opened));
      check("the game stays on its consent screen", (await dumpOf(page)).scene === "Privacy");
    }
    const reader = await phone.context.newPage();
    await reader.emulate({ viewport: { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true,
                                       hasTouch: true }, userAgent: "Mozilla/5.0 (Linux; Android 14)" });
    const res = await reader.goto(base + "privacy.html", { waitUntil: "load" });
    const text = await reader.evaluate(() => ({
      h: [...document.querySelectorAll("h2")].map((e) => e.textContent),
      body: document.body.innerText,
      font: parseFloat(getComputedStyle(document.querySelector("p")).fontSize),
      wide: document.documentElement.scrollWidth <= innerWidth,
    }));
    check("the policy page is served", res && res.status() === 200, String(res && res.status()));
    check("it says what is kept, where, and what the advert networks do",
          ["What Dig Site keeps", "Where it is kept", "Adverts"].every((h) => text.h.includes(h)) &&
            /prefs\.sqlite3/.test(text.body) && /IndexedDB/.test(text.body) && /sandbox/.test(text.body),
          text.h.join(" | "));
    check("it reads on a phone: 16 CSS px or more, no sideways scrolling", text.font >= 16 && text.wide,
          `${text.font} px`);
    await reader.screenshot({ path: join(out, "touch-privacy-page-360x640.png"), fullPage: true });
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 100; i++) {
        if (await caches.match("privacy.html")) return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    });
    check("the service worker keeps the policy page with the game's files", cached);
    check("consent: no console error", phone.errors.length === 0, phone.errors.slice(0, 3).join(" | "));
    await phone.context.close();
  }

  // A phone held sideways: the turn-to-portrait screen, the game going on and saving beneath.
  const side = await openGame(browser, base, 844, 390, 3, "GamePlay");
  const r = await rotateShown(side.page);
  check("844x390: the turn-to-portrait screen covers the page", r.covers, JSON.stringify(r));
  check("844x390: it says what to do", /upright/i.test(r.text), r.text);
  await side.page.screenshot({ path: join(out, "touch-sideways-844x390.png") });
  const writes = () => side.page.evaluate(() => Module.digsiteStoreWrites || 0);
  const frames = () => side.page.evaluate(() => Module._digsite_frames());
  const [w0, f0] = [await writes(), await frames()];
  await sleep(4000);
  const [w1, f1] = [await writes(), await frames()];
  check("844x390: the game plays on beneath", f1 > f0, `frames ${f0} -> ${f1}`);
  check("844x390: and its progress is saved", w1 > w0, `store writes ${w0} -> ${w1}`);
  await side.page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                                hasTouch: true });
  await sleep(500);
  check("turned upright: the game shows again", !(await rotateShown(side.page)).shown);
  await side.page.screenshot({ path: join(out, "touch-upright-390x844.png") });
  check("844x390: no console error", side.errors.length === 0, side.errors.slice(0, 3).join(" | "));
  await side.context.close();
}, `screenshots in ${out}`);
