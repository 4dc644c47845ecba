// Updates of the page over a bad connection, and the headers the site is served with:
//
//   node web/test/update_test.mjs SITE_DIR [OUT_DIR]
//
// Two builds are made from SITE_DIR: A and B, each a copy with a mark of its own in digsite.js
// (globalThis.digsiteTestBuild), digsite.wasm (a custom section) and digsite.data (a byte at
// the end), and its service worker stamped again as web/stamp.cmake does. Headless Chromium as a
// phone, served by web/serve.mjs through the harness:
//   (a) A is cached; then B is deployed but every download of its .wasm is cut off halfway: the
//       next two starts still start, run A whole (its .js, .wasm and .data) and no cache holds a
//       mix of the two.
//   (b) B is served whole: the page offers "A new version is ready: tap to reload", again on a
//       reload; the tap starts B whole and only B's cache is left.
//   (c) the server's headers: no-cache on the page, worker, start.js and manifest; ETags and 304;
//       brotli or gzip when asked for, with Vary; long-lived only for hashed names; 404 for
//       missing files and for every way out of the site folder; `node web/serve.mjs` itself.
// A screenshot of the offer goes to OUT_DIR (default: SITE_DIR/../test). Ends with
// "N passed, N failed".
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync,
         writeFileSync } from "node:fs";
import { request } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { checks, launchChromium, openPhone, serve, sleep, waitFirstFrame } from "./harness.mjs";

const { check, finish } = checks();

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || join(site, "..", "test"));
mkdirSync(out, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "digsite-update-"));

const sha = (buf) => createHash("sha256").update(buf).digest("hex");

// --- the two builds ---------------------------------------------------------------------------
// A copy of the site with `mark` in its .js, .wasm and .data, and its worker stamped again: its
// version is new, and where the worker lists the files' hashes (HASHES), they are the copy's.
function makeBuild(mark) {
  const dir = join(work, mark);
  cpSync(site, dir, { recursive: true });
  const js = join(dir, "digsite.js");
  writeFileSync(js, readFileSync(js, "utf8") + `\nglobalThis.digsiteTestBuild = "${mark}";\n`);
  // A wasm custom section (id 0): name "digsite-test", payload the mark; the module is unchanged.
  const name = Buffer.from("digsite-test"), payload = Buffer.from(mark);
  const section = Buffer.concat([Buffer.from([0, 1 + name.length + payload.length, name.length]),
                                 name, payload]);
  const wasm = join(dir, "digsite.wasm");
  writeFileSync(wasm, Buffer.concat([readFileSync(wasm), section]));
  // The file packager reads its files by offset: a byte past the end is never read.
  const data = join(dir, "digsite.data");
  writeFileSync(data, Buffer.concat([readFileSync(data), payload]));

  let sw = readFileSync(join(dir, "sw.js"), "utf8");
  const files = {};
  // Every file of the build by its path under the site ("lang/de.json"), as the worker lists it.
  for (const f of readdirSync(dir, { recursive: true }))
    if (f !== "sw.js" && statSync(join(dir, f)).isFile()) files[f] = sha(readFileSync(join(dir, f)));
  const m = sw.match(/const HASHES = \{(.*)\};/);
  if (m) {
    const listed = JSON.parse(`{${m[1]}}`);
    const hashes = Object.keys(listed).map((f) => `"${f}": "${files[f]}"`).join(", ");
    sw = sw.replace(m[0], `const HASHES = {${hashes}};`);
  }
  const id = sha(JSON.stringify(files) + mark).slice(0, 16);
  sw = sw.replace(/const VERSION = "digsite-[^"]*";/, `const VERSION = "digsite-${id}";`);
  writeFileSync(join(dir, "sw.js"), sw);
  files["sw.js"] = sha(Buffer.from(sw));
  return { mark, dir, files, version: `digsite-${id}` };
}
const A = makeBuild("A"), B = makeBuild("B");
// The files a cache of one build should hold, by the name they are cached under.
const GAME = ["index.html", "start.js", "digsite.js", "digsite.wasm", "digsite.data"];

// What the page ran: its .js mark, and the SHA-256 of the .wasm it instantiated and of the .data
// it read (recorded as they arrive, in the page, before the game's own scripts run).
const RECORD = () => {
  const hex = (buf) => crypto.subtle.digest("SHA-256", buf).then((d) =>
    Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join(""));
  window.digsiteTestLoaded = {};
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming) {
    WebAssembly.instantiateStreaming = async (source, imports) => {
      const res = await source;
      hex(await res.clone().arrayBuffer()).then((h) => { window.digsiteTestLoaded.wasm = h; });
      return streaming.call(WebAssembly, res, imports);
    };
  }
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (bytes, imports) => {
    if (bytes instanceof ArrayBuffer || ArrayBuffer.isView(bytes))
      hex(bytes).then((h) => { window.digsiteTestLoaded.wasm = h; });
    return instantiate.call(WebAssembly, bytes, imports);
  };
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (/digsite\.data/.test(String(url)))
      this.addEventListener("load", () => {
        if (this.response instanceof ArrayBuffer)
          hex(this.response).then((h) => { window.digsiteTestLoaded.data = h; });
      });
    return open.call(this, method, url, ...rest);
  };
};
async function ran(page) {
  await page.waitForFunction(() => window.digsiteTestLoaded && window.digsiteTestLoaded.wasm &&
                                    window.digsiteTestLoaded.data, { timeout: 20000 }).catch(() => {});
  const got = await page.evaluate(() => ({ js: globalThis.digsiteTestBuild || null,
                                           ...window.digsiteTestLoaded }));
  const of = (h, f) => (h === A.files[f] ? "A" : h === B.files[f] ? "B" : h ? "?" : "none");
  return { js: got.js, wasm: of(got.wasm, "digsite.wasm"), data: of(got.data, "digsite.data") };
}
const whole = (r, mark) => r.js === mark && r.wasm === mark && r.data === mark;

// Every cache of the origin: which build each of its files is, and whether it is one build whole.
async function cachesOf(page) {
  const raw = await page.evaluate(async (names) => {
    const out = {};
    for (const key of await caches.keys()) {
      const c = await caches.open(key);
      out[key] = {};
      for (const n of names) {
        const hit = await c.match(n);
        if (!hit) continue;
        const d = await crypto.subtle.digest("SHA-256", await hit.arrayBuffer());
        out[key][n] = Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join("");
      }
    }
    return out;
  }, GAME);
  const result = {};
  for (const [key, files] of Object.entries(raw)) {
    // A file the two builds share (index.html, start.js) fits either.
    const marks = GAME.map((f) => ((files[f] === A.files[f] ? "A" : "") +
                                   (files[f] === B.files[f] ? "B" : "")) || (files[f] ? "?" : "-"));
    const one = ["A", "B"].find((m) => marks.every((x) => x.includes(m)));
    result[key] = one || `mixed ${GAME.map((f, i) => `${f}=${marks[i]}`).join(" ")}`;
  }
  return result;
}
const describe = (c) => JSON.stringify(c);

const bannerText = (page) => page.evaluate(() => {
  const b = document.getElementById("update");
  if (!b || b.hidden) return null;
  const r = b.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? b.textContent : null;
});

// --- (a) and (b): the page ---------------------------------------------------------------------
async function updates(browser) {
  let current = A.dir, cutWasm = false, wasmCuts = 0;
  const server = await serve(() => current, {
    // A dropped connection: the .wasm's headers and half its body, then the socket closes.
    intercept(req, res, path) {
      if (!cutWasm || !path.endsWith("/digsite.wasm")) return false;
      wasmCuts++;
      const body = readFileSync(join(current, "digsite.wasm"));
      res.writeHead(200, { "Content-Type": "application/wasm", "Content-Length": body.length,
                           "Cache-Control": "no-cache" });
      res.write(body.subarray(0, body.length >> 1), () => setTimeout(() => req.socket.destroy(), 20));
      return true;
    },
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const { page, errors, context } = await openPhone(browser, 390, 844, 2);
  await page.evaluateOnNewDocument(RECORD);
  const start = async (label) => {
    errors.length = 0;
    await page.goto(base, { waitUntil: "load" });
    const ms = await waitFirstFrame(page).catch(() => 0);
    check(`${label}: the game starts (first frame shown)`, ms > 0,
          ms > 0 ? `${Math.round(ms)} ms` : await page.evaluate(() =>
            document.getElementById("status").textContent + " | " + document.body.className));
    return ms > 0;
  };
  const workerSettled = () => page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    return reg && !reg.installing && navigator.serviceWorker.controller;
  }, { timeout: 60000, polling: 200 }).then(() => true, () => false);

  try {
    // A, the first visit: it runs and its worker caches it.
    await start("A, first visit");
    check("A, first visit: its worker takes the page and caches A whole", await workerSettled());
    await sleep(500);
    check("A, first visit: A's files ran", whole(await ran(page), "A"), JSON.stringify(await ran(page)));

    // B deployed; every .wasm download is cut off.
    current = B.dir;
    cutWasm = true;
    for (const visit of ["next start", "the start after"]) {
      await start(`B deployed, .wasm cut off, ${visit}`);
      const r = await ran(page);
      check(`B deployed, .wasm cut off, ${visit}: runs A whole`, whole(r, "A"), JSON.stringify(r));
      // B's worker tried and failed: give it its time.
      const deadline = Date.now() + 30000;
      while (wasmCuts === 0 && Date.now() < deadline) await sleep(200);
      check(`B deployed, .wasm cut off, ${visit}: B's .wasm was asked for and cut off`, wasmCuts > 0,
            `${wasmCuts} cut`);
      await workerSettled();
      await sleep(1000);
      const c = await cachesOf(page);
      check(`B deployed, .wasm cut off, ${visit}: no cache mixes two builds, A's is there`,
            Object.values(c).every((v) => v === "A" || v === "B") && c[A.version] === "A",
            describe(c));
      check(`B deployed, .wasm cut off, ${visit}: nothing of B is kept`, !(B.version in c) &&
            Object.values(c).every((v) => v !== "B"), describe(c));
      check(`B deployed, .wasm cut off, ${visit}: no new version is offered`,
            (await bannerText(page)) === null);
      check(`B deployed, .wasm cut off, ${visit}: no page error`,
            !errors.some((e) => /page error/.test(e)), errors.slice(0, 3).join(" | "));
    }

    // B served whole: the returning player is offered B, and again on the next visit.
    cutWasm = false;
    await start("B served whole, next start");
    check("B served whole, next start: runs A (until the player asks)", whole(await ran(page), "A"),
          JSON.stringify(await ran(page)));
    const offered = await page.waitForFunction(() => {
      const b = document.getElementById("update");
      return b && !b.hidden && b.textContent;
    }, { timeout: 60000, polling: 200 }).then(() => true, () => false);
    check('B served whole: the page shows "A new version is ready: tap to reload"',
          offered && (await bannerText(page)) === "A new version is ready: tap to reload",
          String(await bannerText(page)));
    await page.screenshot({ path: join(out, "update_offered.png") });
    let c = await cachesOf(page);
    check("B served whole: A's and B's caches, each one build whole",
          c[A.version] === "A" && c[B.version] === "B" && Object.keys(c).length === 2, describe(c));

    await start("B waiting, a second visit");
    const again = await page.waitForFunction(() => {
      const b = document.getElementById("update");
      return b && !b.hidden;
    }, { timeout: 15000, polling: 200 }).then(() => true, () => false);
    check("B waiting, a second visit: offered again at once", again, String(await bannerText(page)));

    // The tap: the page hands over to B and reloads into it.
    const reloaded = page.waitForNavigation({ waitUntil: "load", timeout: 30000 }).then(() => true,
                                                                                        () => false);
    await page.tap("#update");
    check("tap: the page reloads", await reloaded);
    const ms = await waitFirstFrame(page).catch(() => 0);
    check("tap: the game starts again", ms > 0);
    const r = await ran(page);
    check("tap: runs B whole", whole(r, "B"), JSON.stringify(r));
    check("tap: B's worker controls the page", await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      return !!(navigator.serviceWorker.controller && reg.active && !reg.waiting);
    }));
    await sleep(500);
    c = await cachesOf(page);
    check("tap: only B's cache is left, whole", c[B.version] === "B" && Object.keys(c).length === 1,
          describe(c));
    check("tap: no offer shown any more", (await bannerText(page)) === null);

    // And B starts offline, as A did.
    await new Promise((r) => { server.close(r); server.closeAllConnections?.(); });
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: "load" }).catch(() => {});
    const off = await waitFirstFrame(page).then(() => true, () => false);
    check("B offline: starts from its cache", off && whole(await ran(page), "B"));
  } finally {
    server.close();
    server.closeAllConnections?.();
    await context.close();
  }
}

// --- (c): the server's headers ---------------------------------------------------------------
function get(port, path, headers = {}, method = "GET") {
  return new Promise((resolveGet, reject) => {
    // `path` goes on the request line as it is written (no folding of ../).
    const req = request({ host: "127.0.0.1", port, path, method, headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolveGet({ status: res.statusCode, headers: res.headers,
                                       body: Buffer.concat(chunks) }));
    });
    req.on("error", reject);
    req.end();
  });
}
const freePort = () => new Promise((r) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => r(p)); });
});

async function headers() {
  // The site as built, beside a file outside it and with a hashed name and a link out added.
  const root = join(work, "served");
  const dir = join(root, "site");
  mkdirSync(root, { recursive: true });
  cpSync(site, dir, { recursive: true });
  writeFileSync(join(root, "secret.txt"), "SECRET outside the site\n");
  writeFileSync(join(dir, "chunk.0123abcd89ef.js"), "console.log('hashed');\n".repeat(50));
  symlinkSync(join(root, "secret.txt"), join(dir, "link.txt"));
  const server = await serve(dir);
  const port = server.address().port;
  try {
    for (const p of ["/", "/index.html", "/sw.js", "/start.js", "/manifest.webmanifest"]) {
      const r = await get(port, p);
      check(`${p}: 200, Cache-Control: no-cache`, r.status === 200 &&
            r.headers["cache-control"] === "no-cache", `${r.status} ${r.headers["cache-control"]}`);
    }
    const t = (await get(port, "/")).headers["content-type"];
    check("/: served as HTML", /^text\/html/.test(t), t);
    const sw = (await get(port, "/sw.js")).headers["content-type"];
    check("/sw.js: served as JavaScript", /^text\/javascript/.test(sw), sw);
    const wasmType = (await get(port, "/digsite.wasm")).headers["content-type"];
    check("/digsite.wasm: application/wasm", wasmType === "application/wasm", wasmType);

    // Names without a hash are never long-lived; a hashed name is.
    const longLived = [];
    for (const f of readdirSync(site)) {
      const cc = (await get(port, "/" + f, {}, "HEAD")).headers["cache-control"] || "";
      if (/max-age=[1-9]|immutable/.test(cc)) longLived.push(`${f}: ${cc}`);
    }
    check("no file of the build (its names carry no hash) is cached long", longLived.length === 0,
          longLived.join("; "));
    const hashed = await get(port, "/chunk.0123abcd89ef.js");
    check("a hashed name: public, max-age=31536000, immutable",
          hashed.headers["cache-control"] === "public, max-age=31536000, immutable",
          hashed.headers["cache-control"]);

    // Revalidation: an ETag, and a 304 with no body for it.
    for (const p of ["/digsite.js", "/digsite.wasm", "/digsite.data", "/index.html"]) {
      const first = await get(port, p, { "Accept-Encoding": "gzip" });
      const again = await get(port, p, { "Accept-Encoding": "gzip", "If-None-Match": first.headers.etag });
      check(`${p}: ETag, then 304 for it`, !!first.headers.etag && again.status === 304 &&
            again.body.length === 0, `${first.headers.etag} -> ${again.status}`);
    }

    // Compression, as asked for.
    for (const f of ["index.html", "start.js", "sw.js", "digsite.js", "digsite.wasm", "digsite.data",
                     "manifest.webmanifest"]) {
      const file = readFileSync(join(dir, f));
      const br = await get(port, "/" + f, { "Accept-Encoding": "gzip, deflate, br" });
      const gz = await get(port, "/" + f, { "Accept-Encoding": "gzip" });
      const plain = await get(port, "/" + f);
      const ok =
        br.headers["content-encoding"] === "br" && brotliDecompressSync(br.body).equals(file) &&
        gz.headers["content-encoding"] === "gzip" && gunzipSync(gz.body).equals(file) &&
        !plain.headers["content-encoding"] && plain.body.equals(file) &&
        [br, gz, plain].every((r) => /accept-encoding/i.test(r.headers.vary || "")) &&
        Number(br.headers["content-length"]) === br.body.length;
      check(`/${f}: brotli, gzip or none as asked, Vary: Accept-Encoding`, ok,
            `${file.length} B, br ${br.body.length}, gzip ${gz.body.length}`);
    }
    const q0 = await get(port, "/digsite.js", { "Accept-Encoding": "br;q=0, gzip" });
    check("br;q=0 is not brotli", q0.headers["content-encoding"] === "gzip", q0.headers["content-encoding"]);
    const png = await get(port, "/icon-192.png", { "Accept-Encoding": "gzip, br" });
    check("a PNG is sent as it is", !png.headers["content-encoding"] && png.status === 200);
    let total = 0, sent = 0;
    for (const f of ["index.html", "start.js", "digsite.js", "digsite.wasm", "digsite.data"]) {
      total += readFileSync(join(dir, f)).length;
      sent += (await get(port, "/" + f, { "Accept-Encoding": "gzip, deflate, br, zstd" })).body.length;
    }
    check("the game's download, as Chromium asks for it, at most half its size", sent <= total / 2,
          `${(sent / 1048576).toFixed(2)} MB of ${(total / 1048576).toFixed(2)} MB`);

    // Missing files and every way out of the folder: 404, never the file outside.
    for (const p of ["/nope.js", "/../secret.txt", "/..%2fsecret.txt", "/%2e%2e/secret.txt",
                     "/%2E%2E%2Fsecret.txt", "/a/../../secret.txt", "/./../secret.txt",
                     "/..\\secret.txt", "/%5c..%5csecret.txt", "/link.txt", "/index.html%00.js",
                     "/%", "//etc/passwd", "/" + "../".repeat(8) + "etc/passwd", "/.hidden"]) {
      const r = await get(port, p);
      check(`${p}: 404`, r.status === 404 && !/SECRET|root:/.test(r.body.toString()), `${r.status}`);
    }
    const head = await get(port, "/digsite.wasm", {}, "HEAD");
    check("HEAD: headers, no body", head.status === 200 && head.body.length === 0 &&
          Number(head.headers["content-length"]) === readFileSync(join(dir, "digsite.wasm")).length);
    check("POST: 405", (await get(port, "/", {}, "POST")).status === 405);
  } finally {
    server.close();
  }

  // `make serve-web`'s server as it runs: WEB_PORT, 127.0.0.1.
  const port2 = await freePort();
  const child = spawn(process.execPath, [join(here, "..", "serve.mjs"), dir],
                      { env: { ...process.env, WEB_PORT: String(port2) }, stdio: ["ignore", "pipe", "inherit"] });
  try {
    await new Promise((r, j) => {
      child.stdout.on("data", (d) => { if (/serving/.test(String(d))) r(); });
      child.on("exit", (code) => j(new Error(`serve.mjs exited with ${code}`)));
      setTimeout(() => j(new Error("serve.mjs did not start")), 10000);
    });
    const r = await get(port2, "/", { "Accept-Encoding": "br" });
    check("node web/serve.mjs: serves the page on 127.0.0.1:WEB_PORT", r.status === 200 &&
          r.headers["content-encoding"] === "br" && r.headers["cache-control"] === "no-cache");
  } catch (e) {
    check("node web/serve.mjs: serves the page on 127.0.0.1:WEB_PORT", false, String(e));
  } finally {
    child.kill();
  }
}

const profile = mkdtempSync(join(tmpdir(), "digsite-chromium-"));
const browser = await launchChromium(profile);
try {
  if (!process.env.UPDATE_TEST_SKIP_PAGE) await updates(browser);
  await headers();
} catch (e) {
  check("the run finished", false, String(e && e.stack || e));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}
finish();
