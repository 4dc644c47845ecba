// The play scene's frame rate in headless Chromium's software WebGL, by the game's own frame
// counter: the play scene at full load, a phone's screen, each pixel ratio in turn.
//
//   node web/test/frame_rate.mjs SITE_DIR [--seconds 10] [--warmup 8] [--dpr 2,1] [--runs 1]
//        [--size 390x844] [--world-scale 1] [--passes]
//
// The page draws the world at fewer pixels while its frames are slow (the UI stays sharp);
// --world-scale 1 keeps the world at every device pixel, any value from 0.5 to 1 pins it.
// --passes adds a second sample with every GL pass waited for and timed, which says where the
// frame goes (it slows the frame itself). Run it pinned (taskset -c 4-7 ...) on a shared machine;
// the load average is printed beside every figure.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchChromium, measureFrameRate, openFullLoadPlay, openPhone, serve, sleep } from "./harness.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = resolve(args[0] && !args[0].startsWith("--") ? args[0] : "build-web/site");
const seconds = Number(option("--seconds", 10));
const warmup = Number(option("--warmup", 8));
const runs = Number(option("--runs", 1));
const ratios = option("--dpr", "2").split(",").map(Number);
const [width, height] = option("--size", "390x844").split("x").map(Number);
const passes = args.includes("--passes");
const pinned = option("--world-scale", "");
const query = pinned ? "&world-scale=" + encodeURIComponent(pinned) : "";
if (![seconds, warmup, runs, width, height, ...ratios].every((v) => Number.isFinite(v) && v > 0)) {
  console.error("frame_rate: --seconds, --warmup, --runs, --dpr and --size take positive numbers");
  process.exit(2);
}

const load = () => loadavg().map((v) => v.toFixed(2)).join(" ");
const profile = mkdtempSync(join(tmpdir(), "digsite-chromium-"));
const browser = await launchChromium(profile);
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
let status = 0;
try {
  for (let run = 0; run < runs; ++run)
    for (const dpr of ratios) {
      const { page, context, errors } = await openPhone(browser, width, height, dpr);
      await openFullLoadPlay(page, base, warmup * 1000, query);
      const before = load();
      const r = await measureFrameRate(page, seconds * 1000);
      console.log(`${width}x${height} x${dpr}: ${r.fps.toFixed(1)} fps (${r.drawn_fps.toFixed(1)} ` +
                  `drawn) over ${seconds} s, world at ${r.world_scale.toFixed(2)} of the pixels ` +
                  `each way; load ${before} -> ${load()}`);
      if (passes) {
        await page.evaluate(() => Module._digsite_profile(1));
        await sleep(Math.min(seconds, 5) * 1000);
        const report = await page.evaluate(() => {
          const json = JSON.parse(Module.UTF8ToString(Module._digsite_profile_report()));
          Module._digsite_profile(0);
          return json;
        });
        const ms = Object.entries(report).filter(([k]) => k !== "frames")
          .map(([k, v]) => `${k} ${Number(v).toFixed(2)}`).join(", ");
        console.log(`  per drawn frame (ms, passes waited for, ${report.frames} frames): ${ms}`);
      }
      if (errors.length) {
        console.log(`  console errors: ${errors.slice(0, 3).join(" | ")}`);
        status = 1;
      }
      await context.close();
    }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
