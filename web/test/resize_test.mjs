// The page resized in play, as a phone's address bar and a turn to landscape resize it: after
// each change the balance stays clear of the banner advert, and the HUD and the banner stand
// where a fresh page loaded at that size shows them at the same game moment.
//
//   node web/test/resize_test.mjs SITE_DIR [OUT_DIR]
//
// The pages are scripted (?script=1): a frame clock and fixed steps, so that the resized page
// and each fresh one reach exactly the same moment. Screenshots of both go to OUT_DIR (default:
// SITE_DIR/../test). Ends with "N passed, N failed".
import { join } from "node:path";

import { checks, openPhone, openSite, startWith, testPaths } from "./harness.mjs";

const results = checks();
const { check } = results;
const { site, out } = testPaths();

const DPR = 2;
const START = { width: 390, height: 844 };
// Each change in turn, and the game second (play time) at which it is checked.
const CHANGES = [
  { name: "address bar shown", width: 390, height: 760, at: 3.5 },
  { name: "turned to landscape", width: 844, height: 390, at: 4.0 },
  { name: "turned back", width: 390, height: 844, at: 4.5 },
];
const viewport = (s) => ({ width: s.width, height: s.height, deviceScaleFactor: DPR,
                           isMobile: true, hasTouch: true });

const dumpOf = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
const runTo = (page, seconds) => page.evaluate((s) => Module._digsite_run_to(s, 1), seconds);

// A page in play on a profile of its own that has accepted the privacy policy (adverts, the
// banner among them, wait for that), at the first level.
async function openPlay(browser, base, size) {
  const phone = await openPhone(browser, size.width, size.height, DPR);
  const { page } = phone;
  await startWith(page, base, { ints: { _privacy: 1, _Level: 1 }, query: "?script=1&start=GamePlay",
                               scene: "GamePlay" });
  return phone;
}

// The pieces of the HUD and of the banner's band, in drawing order.
const layout = (d) => d.elements.filter((e) => e.canvas === "HUD" || e.canvas === "Test Banner");
const find = (d, name) => d.elements.find((e) => e.name === name);
const meets = (a, b) =>
  Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 0.5 &&
  Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 0.5;
const show = (r) => r ? `${r.x.toFixed(1)},${r.y.toFixed(1)} ${r.w.toFixed(1)}x${r.h.toFixed(1)}` : "none";

function compare(what, resized, fresh) {
  check(`${what}: the same game moment`, resized.frame === fresh.frame,
        `frame ${resized.frame} / ${fresh.frame}`);
  const banner = find(resized, "Banner"), balance = find(resized, "CoinsText");
  check(`${what}: the banner shows`, !!banner);
  check(`${what}: the balance is clear of the banner`,
        !!banner && !!balance && !meets(balance.rect, banner.rect),
        `balance ${show(balance && balance.rect)}, banner ${show(banner && banner.rect)}`);
  const a = layout(resized), b = layout(fresh);
  const pathsOf = (l) => l.map((e) => e.path).join(", ");
  check(`${what}: the same HUD pieces as a fresh page`, pathsOf(a) === pathsOf(b),
        `${a.length} / ${b.length}`);
  const off = [];
  a.forEach((e, i) => {
    const f = b[i];
    if (!f || f.path !== e.path) return;
    if (["x", "y", "w", "h"].some((k) => Math.abs(e.rect[k] - f.rect[k]) > 1))
      off.push(`${e.path} ${show(e.rect)} / ${show(f.rect)}`);
  });
  check(`${what}: the HUD laid out as on a fresh page, within a pixel`, off.length === 0,
        off.slice(0, 4).join("; "));
}

const { browser, base, finishWith } = await openSite(results, site);
await finishWith(async () => {
  const resized = await openPlay(browser, base, START);
  await runTo(resized.page, 3);
  check("the banner shows before any change", !!find(await dumpOf(resized.page), "Banner"));
  await resized.page.screenshot({ path: join(out, `resize-start-${START.width}x${START.height}.png`) });
  for (const change of CHANGES) {
    const what = `${change.name} (${change.width}x${change.height})`;
    await resized.page.setViewport(viewport(change));
    // The page takes the new size at its resize event or its next frame; then play goes on.
    await resized.page.waitForFunction(
      (w, h) => {
        const d = JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump()));
        return d.width === w && d.height === h;
      }, { timeout: 10000, polling: 50 }, change.width * DPR, change.height * DPR);
    await runTo(resized.page, change.at);
    await new Promise((r) => setTimeout(r, 300));  // a drawn frame for the screenshot
    const after = await dumpOf(resized.page);
    const tag = `${change.width}x${change.height}`;
    await resized.page.screenshot({ path: join(out, `resize-resized-${tag}.png`) });

    const fresh = await openPlay(browser, base, change);
    await runTo(fresh.page, change.at);
    await new Promise((r) => setTimeout(r, 300));
    const start = await dumpOf(fresh.page);
    await fresh.page.screenshot({ path: join(out, `resize-fresh-${tag}.png`) });
    compare(what, after, start);
    check(`${what}: no console error on the fresh page`, fresh.errors.length === 0,
          fresh.errors.slice(0, 3).join(" | "));
    await fresh.context.close();
  }
  check("no console error on the resized page", resized.errors.length === 0,
        resized.errors.slice(0, 3).join(" | "));
  await resized.context.close();
}, `screenshots in ${out}`);
