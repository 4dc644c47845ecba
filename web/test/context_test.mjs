// A lost WebGL context in the play scene, as a phone's browser takes it back when the GPU is
// reset or another tab needs it: the page asks for it back, says it is restoring the graphics,
// plays on meanwhile, and draws the scene again once the context returns.
//
//   node web/test/context_test.mjs SITE_DIR [OUT_DIR]
//
// Loses and restores the canvas's context twice through WEBGL_lose_context; screenshots go to
// OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, picture, sleep, testPaths, until, waitFirstFrame,
         waitScene } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const dump = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const coins = (page) => page.evaluate(() => Module.ccall("digsite_pref", "number", ["string", "number"],
                                                          ["_coinsTotal", 1]));
const framesDrawn = (page) => page.evaluate(() => Module._digsite_frames_drawn());
const notice = (page) => page.evaluate(() => {
  const el = [...document.body.querySelectorAll("div")].find(
    (d) => /restoring graphics/i.test(d.textContent) && d.id !== "status");
  if (!el) return { shown: false, text: "" };
  const r = el.getBoundingClientRect();
  return { shown: getComputedStyle(el).display !== "none" && r.width > 0 && r.height > 0,
           text: el.textContent.trim() };
});

// One loss and restore; `n` names the round in the checks and the screenshots.
async function loseAndRestore(page, n) {
  const before = { time: (await dump(page)).time, coins: await coins(page) };
  // The extension is kept: a lost context hands out no extensions.
  const lost = await page.evaluate(() => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    window.digsiteLoseContext = gl.getExtension("WEBGL_lose_context");
    if (!window.digsiteLoseContext) return false;  // lost already, and never given back
    window.digsiteLoseContext.loseContext();
    return gl.isContextLost();
  });
  if (!check(`${n}: the context is lost`, lost)) return;
  check(`${n}: lost: the notice shows`, await until(5000, async () => (await notice(page)).shown),
        (await notice(page)).text);
  await sleep(300);  // a frame or two after the loss
  const drawn0 = await framesDrawn(page);
  const t0 = (await dump(page)).time;
  await sleep(1500);
  const drawn1 = await framesDrawn(page);
  const t1 = (await dump(page)).time;
  check(`${n}: lost: nothing is drawn`, drawn1 === drawn0, `${drawn1 - drawn0} frames drawn`);
  check(`${n}: lost: the game plays on`, t1 > t0 + 0.3, `${t0.toFixed(2)} -> ${t1.toFixed(2)} s`);
  const dark = await picture(page, join(out, `context_lost_${n}.png`));
  check(`${n}: lost: the canvas shows no scene under the notice`, dark.colours < 40, `${dark.colours} colours`);

  const restored = await page.evaluate(() => {
    try {
      window.digsiteLoseContext.restoreContext();
      return "";
    } catch (e) {
      return String(e);
    }
  });
  check(`${n}: the page lets the browser restore the context`, restored === "", restored);
  check(`${n}: restored: the context is back`, await until(10000, () => page.evaluate(
    () => !document.getElementById("canvas").getContext("webgl2").isContextLost())));
  check(`${n}: restored: the notice is gone`, await until(10000, async () => !(await notice(page)).shown));
  const drawn2 = await framesDrawn(page);
  await sleep(1500);
  check(`${n}: restored: frames are drawn again`, (await framesDrawn(page)) > drawn2);
  const shot = await picture(page, join(out, `context_restored_${n}.png`));
  check(`${n}: restored: the scene shows many colours`, shot.colours >= 40, `${shot.colours} colours`);
  check(`${n}: restored: the HUD region differs from the scene`, shot.hudDiff > 8,
        `difference ${shot.hudDiff.toFixed(1)}`);
  const after = { time: (await dump(page)).time, coins: await coins(page) };
  check(`${n}: the game clock carried on`, after.time > t1, `${before.time.toFixed(2)} -> ${after.time.toFixed(2)} s`);
  check(`${n}: the balance carried on`, Number.isFinite(after.coins) && after.coins >= before.coins,
        `${before.coins} -> ${after.coins}`);
}

const { browser, base, finishWith } = await openSite(results, site);
await finishWith(async () => {
  const lines = [];
  const { page, errors, context } = await openPhone(browser, 390, 844, 2, lines);
  await page.goto(base + "?start=GamePlay", { waitUntil: "load" });
  await waitFirstFrame(page);
  await waitScene(page, "GamePlay", 60);
  // The site gets going: the first coins are in.
  check("before: coins come in", await until(30000, async () => (await coins(page)) > 0));
  const first = await picture(page, join(out, "context_before.png"));
  check("before: the scene shows many colours", first.colours >= 40, `${first.colours} colours`);
  check("before: the notice is hidden", !(await notice(page)).shown);

  await loseAndRestore(page, 1);
  await loseAndRestore(page, 2);

  const starts = lines.filter((l) => /Mission 1 Start/.test(l)).length;
  check("the scene was not loaded again", starts === 1, `${starts} starts`);
  // A HUD button still answers a tap where it is drawn: PAUSE opens its dialog.
  const pause = (await dump(page)).elements.find((e) => e.kind === "button" && e.operations.includes("BtnPause"));
  if (check("the play scene has its pause button", !!pause)) {
    const k = 1 / 2;  // device to CSS pixels
    await page.touchscreen.tap((pause.rect.x + pause.rect.w / 2) * k, (pause.rect.y + pause.rect.h / 2) * k);
    const opened = await until(3000, async () => (await dump(page)).dialogs.length > 0);
    check("after the restore a tap on PAUSE opens its dialog", opened, JSON.stringify((await dump(page)).dialogs));
    await sleep(800);
    const paused = await picture(page, join(out, "context_paused.png"));
    check("the pause dialog is drawn", paused.colours >= 40, `${paused.colours} colours`);
  }
  // Nothing reached for an object of the lost context, which the browser would report.
  const gl = lines.filter((l) => /WebGL|GL_INVALID|INVALID_OPERATION/i.test(l));
  check("no WebGL complaint in the console", gl.length === 0, gl.slice(0, 3).join(" | "));
  check("no console error", errors.length === 0, errors.slice(0, 3).join(" | "));
  await context.close();
}, `screenshots in ${out}`);
