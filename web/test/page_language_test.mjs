// The page's own texts (outside the game's canvas) in the player's language: in a Spanish and in
// a German browser the loading line, the update banner, the graphics notice, the reminder to keep
// a copy and the turn-to-portrait screen read in that language, from the game's string tables;
// the player's choice on the game's LANGUAGE screen, tapped, rules the page's texts after a
// reload too, and "the device's" gives them back to the browser; the privacy page reads in each
// language; an English browser reads exactly the English page; a text a table lacks stays
// English, and a table that does not load leaves the whole page English.
//
//   node web/test/page_language_test.mjs SITE_DIR [OUT_DIR]
//
// Screenshots of the turn-to-portrait screen and the banner go to OUT_DIR (default:
// /tmp/shots-web30). Ends with "N passed, N failed".
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { checks, openPhone, openSite, saveNow, sleep, startWith, testPaths, until,
         waitFirstFrame } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths({ out: "/tmp/shots-web30" });
const work = mkdtempSync(join(tmpdir(), "digsite-page-language-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

const tables = {};
for (const code of ["es", "de"])
  tables[code] = JSON.parse(readFileSync(join(site, "lang", `${code}.json`), "utf8")).texts;
const said = (code, english) => (code === "en" ? english : tables[code][english]);

// A second build to offer: the same files under a worker of another version.
const next = join(work, "next");
cpSync(site, next, { recursive: true });
writeFileSync(join(next, "sw.js"), readFileSync(join(next, "sw.js"), "utf8")
  .replace(/const VERSION = "digsite-([^"]*)";/, 'const VERSION = "digsite-$1-next";'));
let current = site;
// The tables as a bad deploy could leave them: Spanish lacks one text, German is missing.
const LACKING = "Restoring graphics…";
const { browser, base, finishWith } = await openSite(results, () => current, { serveOptions: {
  intercept(req, res, path) {
    if (!req.headers["x-digsite-bad-tables"] && !/bad-tables/.test(req.headers.referer || "")) return false;
    if (path.endsWith("/lang/de.json")) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("missing");
      return true;
    }
    if (path.endsWith("/lang/es.json")) {
      const j = JSON.parse(readFileSync(join(site, "lang", "es.json"), "utf8"));
      delete j.texts[LACKING];
      res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-cache" });
      res.end(JSON.stringify(j));
      return true;
    }
    return false;
  },
} });

// A phone whose browser prefers `languages`, keeping nothing for good (so the reminder comes).
async function phone(languages, width = 390, height = 844) {
  const p = await openPhone(browser, width, height, 2);
  await p.page.evaluateOnNewDocument((langs) => {
    Object.defineProperty(navigator, "languages", { get: () => langs });
    Object.defineProperty(navigator, "language", { get: () => langs[0] });
    if (navigator.storage) navigator.storage.persist = () => Promise.resolve(false);
  }, languages);
  await p.page.setExtraHTTPHeaders({ "Accept-Language": languages.join(",") });
  p.warnings = [];
  p.page.on("console", (m) => { if (/translation|texts did not load/.test(m.text())) p.warnings.push(m.text()); });
  return p;
}

// The page's marked texts as shown now, by element.
const pageTexts = (page) => page.evaluate(() => {
  const text = (sel) => (document.querySelector(sel)?.textContent ?? "(none)").replace(/\s+/g, " ").trim();
  return {
    lang: document.documentElement.lang,
    status: text("#status"), elsewhere: text("#elsewhere p"), playHere: text("#play-here"),
    update: text("#update"), gl: text("#gl-notice"), keepCopy: text("#keep-copy p"),
    keepSave: text("#keep-copy-save"), keepOk: text("#keep-copy-ok"),
    rotate: text("#rotate span"), rotateSmall: text("#rotate small"),
  };
});
const ENGLISH = {
  status: "Loading Dig Site…", elsewhere: "Dig Site is open in another tab", playHere: "PLAY HERE",
  update: "A new version is ready: tap to reload", gl: "Restoring graphics…",
  keepCopy: "This browser may clear your town after a while. Add Dig Site to your home screen, and " +
            "keep a copy of your town to bring it back.",
  keepSave: "SAVE A COPY", keepOk: "OK", rotate: "Turn your phone upright to play",
  rotateSmall: "Dig Site plays in portrait; your dig site goes on meanwhile.",
};
// Every marked text in `code`; the names of those that are not.
async function notIn(page, code) {
  const got = await pageTexts(page);
  const wrong = Object.keys(ENGLISH).filter((k) => got[k] !== said(code, ENGLISH[k]) || !got[k]);
  return got.lang === code ? wrong.map((k) => `${k}: ${got[k]}`) : [`lang ${got.lang}`];
}
const inLanguage = (page, code) => page.waitForFunction((c) => document.documentElement.lang === c,
                                                        { timeout: 20000 }, code).then(() => true, () => false);
const shown = (page, sel) => page.evaluate((s) => {
  const el = document.querySelector(s);
  const r = el.getBoundingClientRect();
  return !el.hidden && getComputedStyle(el).display !== "none" && r.width > 0 && r.height > 0;
}, sel);
const dump = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));

// --- each language: the loading line, the notices, the portrait screen, the banner ------------
async function oneLanguage(code, languages) {
  current = site;
  const { page, context, errors, warnings } = await phone(languages);
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  check(`${code}: the page's texts in ${code}`, (await inLanguage(page, code)) &&
        (await notIn(page, code)).length === 0, (await notIn(page, code)).join(" | "));
  // The loading line of a second start (the worker serves it). On a busy machine the game may
  // draw before the table has arrived; the line is translated all the same, so read it once the
  // page is in the language, whether or not the game shows yet.
  await page.goto(base, { waitUntil: "domcontentloaded" });
  const line = await page.waitForFunction((c) => document.documentElement.lang === c
                                            ? document.getElementById("status").textContent : null,
                                          { timeout: 20000, polling: "raf" }, code)
    .then((h) => h.jsonValue(), () => null);
  check(`${code}: the loading line reads in ${code}`, line === said(code, ENGLISH.status),
        String(line));
  await waitFirstFrame(page);

  // The graphics taken away: the notice over the canvas.
  const lost = await page.evaluate(() => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    window.digsiteLoseContext = gl.getExtension("WEBGL_lose_context");
    if (!window.digsiteLoseContext) return false;
    window.digsiteLoseContext.loseContext();
    return true;
  });
  check(`${code}: graphics lost: "${said(code, ENGLISH.gl)}" shows`, lost &&
        (await until(5000, () => shown(page, "#gl-notice"))) &&
        (await pageTexts(page)).gl === said(code, ENGLISH.gl), (await pageTexts(page)).gl);
  await page.evaluate(() => window.digsiteLoseContext.restoreContext());
  await until(10000, async () => !(await shown(page, "#gl-notice")));

  // The first finished building: the reminder to keep a copy.
  await page.evaluate(() =>
    Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["_currentBuilding", 1]));
  const reminded = await until(8000, () => shown(page, "#keep-copy"));
  const t = await pageTexts(page);
  check(`${code}: the reminder to keep a copy reads in ${code}`, reminded &&
        t.keepCopy === said(code, ENGLISH.keepCopy) && t.keepSave === said(code, ENGLISH.keepSave),
        `${t.keepCopy} | ${t.keepSave} | ${t.keepOk}`);
  await page.screenshot({ path: join(out, `reminder-${code}.png`) });
  await page.click("#keep-copy-ok");

  // Held sideways: the turn-to-portrait screen.
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await sleep(400);
  const rotate = await page.evaluate(() => document.getElementById("rotate").innerText.trim());
  check(`${code}: the turn-to-portrait screen reads in ${code}`, (await shown(page, "#rotate")) &&
        rotate === `${said(code, ENGLISH.rotate)}\n${said(code, ENGLISH.rotateSmall)}`, rotate);
  await page.screenshot({ path: join(out, `portrait-screen-${code}.png`) });
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });

  // A new version deployed: the banner, and the line of its tap.
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration())?.active &&
                                          !!navigator.serviceWorker.controller, { timeout: 60000, polling: 200 });
  current = next;
  await page.goto(base, { waitUntil: "load" });
  const offered = await page.waitForFunction(() => !document.getElementById("update").hidden,
                                             { timeout: 60000, polling: 200 }).then(() => true, () => false);
  await inLanguage(page, code);
  check(`${code}: the update banner reads in ${code}`, offered &&
        (await pageTexts(page)).update === said(code, ENGLISH.update), (await pageTexts(page)).update);
  await page.screenshot({ path: join(out, `update-banner-${code}.png`) });
  const reloaded = page.waitForNavigation({ waitUntil: "load", timeout: 30000 }).then(() => true, () => false);
  const tapped = await page.evaluate(() => {
    const b = document.getElementById("update");
    b.click();
    return b.textContent;
  });
  check(`${code}: its tap says "${said(code, "Loading the new version…")}" and reloads`,
        tapped === said(code, "Loading the new version…") && (await reloaded), tapped);
  check(`${code}: no errors, every text found`, errors.length === 0 && warnings.length === 0,
        [...errors, ...warnings].slice(0, 3).join(" | "));
  await context.close();
}

// --- the player's choice in the game's LANGUAGE screen ----------------------------------------
// Taps the button bound to `op` where a finger would, then lets the scripted page run on.
let clock = 0;
const runTo = (page, s) => { clock = s; return page.evaluate((x) => Module._digsite_run_to(x, 1), s); };
async function tapOp(page, op) {
  const b = (await dump(page)).elements.find((e) => e.kind === "button" && (e.operations || []).includes(op));
  if (!b) throw new Error(`no button on screen for ${op}`);
  await page.touchscreen.tap((b.rect.x + b.rect.w / 2) / 2, (b.rect.y + b.rect.h / 2) / 2);
  await runTo(page, clock + 0.5);
}
async function choose(page, op) {
  for (const o of ["BtnPause", "SettingBtn", "OpenLanguage", op, "CloseScreens"]) await tapOp(page, o);
}
const stored = (page) => page.evaluate(() => localStorage.getItem("digsite-language"));

async function theChoice() {
  const { page, context, errors, warnings } = await phone(["es-ES", "es"]);
  const play = async (ints = {}) => {
    clock = 0;
    await startWith(page, base, { ints, query: "?script=1&start=GamePlay", scene: "GamePlay" });
    await runTo(page, 3);
  };
  await play({ _privacy: 1, _Level: 1 });
  check("a Spanish browser, no choice made: nothing kept for the page", (await stored(page)) === null);
  await choose(page, "ChooseGerman");
  check("German chosen by taps: the page keeps it", (await stored(page)) === "de", String(await stored(page)));
  check("German chosen: the page's texts turn German at once", (await inLanguage(page, "de")) &&
        (await notIn(page, "de")).length === 0, (await notIn(page, "de")).join(" | "));
  await saveNow(page);

  // Reloaded in the Spanish browser: German from the start, before the game has drawn.
  await page.goto(base, { waitUntil: "domcontentloaded" });
  const first = await page.waitForFunction(() => document.documentElement.lang !== "" &&
                                            document.getElementById("status").dataset.t
                                            ? document.documentElement.lang + "|" + document.getElementById("status").textContent
                                            : null, { timeout: 20000, polling: "raf" })
    .then((h) => h.jsonValue(), () => null);
  check("reloaded: the loading line is German in the Spanish browser", first === `de|${said("de", ENGLISH.status)}`,
        String(first));
  await waitFirstFrame(page);
  check("reloaded: every page text German", (await notIn(page, "de")).length === 0,
        (await notIn(page, "de")).join(" | "));

  // "The device's": the page follows the browser again, now and after a reload.
  await play();
  await choose(page, "ChooseDevice");
  check("the device's chosen: the page keeps no choice", (await stored(page)) === null, String(await stored(page)));
  check("the device's chosen: the page's texts are Spanish again", (await inLanguage(page, "es")) &&
        (await notIn(page, "es")).length === 0, (await notIn(page, "es")).join(" | "));
  await saveNow(page);
  await page.goto(base, { waitUntil: "load" });
  await waitFirstFrame(page);
  check("the device's chosen, reloaded: Spanish", (await inLanguage(page, "es")) &&
        (await notIn(page, "es")).length === 0, (await notIn(page, "es")).join(" | "));
  check("the choice: no errors, every text found", errors.length === 0 && warnings.length === 0,
        [...errors, ...warnings].slice(0, 3).join(" | "));
  await context.close();
}

// --- the privacy page -------------------------------------------------------------------------
async function privacy(code, languages) {
  const { page, context, errors, warnings } = await phone(languages);
  await page.goto(base + "privacy.html", { waitUntil: "load" });
  await inLanguage(page, code);
  const got = await page.evaluate(() => ({
    title: document.title,
    items: [...document.querySelectorAll("h1, h2, p, a")].filter((e) => !e.children.length)
      .map((e) => [e.dataset.t || "", e.textContent]),
  }));
  const wrong = got.items.filter(([key, text]) => !key || text !== said(code, key));
  check(`privacy page in ${code}: its title, headings and paragraphs`,
        got.title === said(code, "Dig Site: privacy policy") && got.items.length >= 14 && wrong.length === 0,
        `${got.title}; ${wrong.slice(0, 3).map((w) => w.join(" -> ")).join(" | ")}`);
  if (code !== "en")
    check(`privacy page in ${code}: nothing left in English`, got.items.every(([key, text]) => key !== text),
          got.items.filter(([k, t]) => k === t).map(([k]) => k).join(" | "));
  check(`privacy page in ${code}: no errors, every text found`, errors.length === 0 && warnings.length === 0,
        [...errors, ...warnings].slice(0, 3).join(" | "));
  await context.close();
}

await finishWith(async () => {
  await oneLanguage("es", ["es-ES", "es", "en"]);
  await oneLanguage("de", ["de-AT", "de"]);
  current = site;
  await theChoice();
  for (const [code, langs] of [["en", ["en-GB", "en"]], ["es", ["es-MX", "es"]], ["de", ["de-DE", "de"]]])
    await privacy(code, langs);

  // An English browser: the page exactly as it always read.
  {
    const { page, context, errors, warnings } = await phone(["en-US", "en", "fr"]);
    await page.goto(base, { waitUntil: "load" });
    await waitFirstFrame(page);
    const got = await pageTexts(page);
    const wrong = Object.keys(ENGLISH).filter((k) => got[k] !== ENGLISH[k]);
    check("an English browser: every page text as it was", got.lang === "en" && wrong.length === 0,
          wrong.map((k) => `${k}: ${got[k]}`).join(" | "));
    check("an English browser: no errors", errors.length === 0 && warnings.length === 0,
          [...errors, ...warnings].join(" | "));
    await context.close();
  }

  // Tables a bad deploy left: Spanish lacks a text, German is gone.
  for (const [code, langs] of [["es", ["es"]], ["de", ["de"]]]) {
    const { page, context, warnings } = await phone(langs);
    await page.setExtraHTTPHeaders({ "Accept-Language": langs.join(","), "x-digsite-bad-tables": "1" });
    await page.goto(base + "?bad-tables", { waitUntil: "load" });
    await waitFirstFrame(page);
    await sleep(500);
    const got = await pageTexts(page);
    if (code === "es")
      check("a table lacking a text: that text in English, the rest Spanish, and a warning",
            got.gl === LACKING && got.status === said("es", ENGLISH.status) &&
            warnings.some((w) => w.includes(LACKING)), `${got.gl} | ${got.status} | ${warnings.join(" | ")}`);
    else
      check("a table that does not load: the page stays English, and a warning",
            got.lang === "en" && Object.keys(ENGLISH).every((k) => got[k] === ENGLISH[k]) &&
            warnings.some((w) => /de texts did not load/.test(w)), `${got.lang} ${got.status} | ${warnings.join(" | ")}`);
    await context.close();
  }
});
