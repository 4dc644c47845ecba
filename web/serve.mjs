// Serves the browser build's site folder with the headers a real host needs (README.md, "For
// whoever hosts the site"):
//
//   node web/serve.mjs [SITE_DIR]        (WEB_PORT, default 8080; 127.0.0.1 only)
//
// - Cache-Control: no-cache for every file whose name carries no content hash (the page, the
//   service worker, start.js, the manifest, and digsite.js/.wasm/.data, whose names are kept):
//   the browser may keep them but asks every time, and a strong ETag makes the answer a 304
//   when nothing changed. Files named like name.<hex hash of 8 or more>.ext get
//   "public, max-age=31536000, immutable".
// - The text files, the .wasm and the .data are sent gzip- or brotli-compressed when the request
//   accepts it (brotli first), with Vary: Accept-Encoding; each compressed body is made once and
//   kept in memory while the file is unchanged.
// - GET and HEAD only; a path outside the site folder (../, encoded or not, a symbolic link out
//   of it) or a dot file is a 404, as is anything missing.
//
// web/test/harness.mjs serves the tests with the same server (createSiteServer).
import { createHash } from "node:crypto";
import { readFileSync, realpathSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { basename, extname, isAbsolute, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

export const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8",
};
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".json", ".webmanifest", ".css", ".wasm",
                              ".data", ".svg", ".txt"]);
// name.0123abcd.js, name-0123abcd.wasm: the name changes whenever the content does.
export const HASHED_NAME = /[.-][0-9a-f]{8,}\.[a-z0-9]+$/i;
export const IMMUTABLE = "public, max-age=31536000, immutable";

// Which encoding of `accept` (an Accept-Encoding header) to send: "br", "gzip" or null.
export function pickEncoding(accept) {
  const q = {};
  for (const part of String(accept || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    if (!name) continue;
    const qp = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    q[name] = qp ? Number(qp.slice(2)) : 1;
  }
  const ok = (e) => (e in q ? q[e] > 0 : "*" in q && q["*"] > 0);
  if (ok("br")) return "br";
  if (ok("gzip")) return "gzip";
  return null;
}

// The file under `root` that `urlPath` names, or null when there is none or it lies outside.
function fileFor(root, realRoot, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (path.includes("\0") || path.includes("\\")) return null;
  if (path.endsWith("/")) path += "index.html";
  const file = resolve(root, "." + path);
  const rel = relative(root, file);
  if (rel === "" || rel.startsWith("..") || isAbsolute(rel)) return null;
  if (rel.split(sep).some((part) => part.startsWith("."))) return null;
  try {
    const real = realpathSync(file);
    const realRel = relative(realRoot, real);
    if (realRel.startsWith("..") || isAbsolute(realRel)) return null;
    const st = statSync(real);
    return st.isFile() ? { file: real, st } : null;
  } catch {
    return null;
  }
}

// An http.Server for the site folder `dir` (a path, or a function giving the path for each
// request, which the update test uses to switch builds). `options.intercept(req, res, path)`
// may answer a request itself (returning true), as the tests do to cut a download.
export function createSiteServer(dir, options = {}) {
  const bodies = new Map();  // file -> { key, raw, etag, br, gzip }
  const load = (file, st) => {
    const key = `${st.size}:${st.mtimeMs}`;
    let e = bodies.get(file);
    if (!e || e.key !== key) {
      const raw = readFileSync(file);
      e = { key, raw, etag: `"${createHash("sha256").update(raw).digest("base64url").slice(0, 27)}"` };
      bodies.set(file, e);
    }
    return e;
  };
  const encoded = (e, enc) => {
    if (!e[enc]) {
      e[enc] = enc === "br"
        ? brotliCompressSync(e.raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 9,
                                                [constants.BROTLI_PARAM_SIZE_HINT]: e.raw.length } })
        : gzipSync(e.raw, { level: 9 });
    }
    return e[enc];
  };

  return createServer((req, res) => {
    let urlPath;
    try {
      urlPath = new URL(req.url, "http://localhost").pathname;
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (options.intercept && options.intercept(req, res, urlPath)) return;
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    // The raw request line too: new URL() already folds "/../" away, an escape must not get
    // that far.
    const rawPath = String(req.url).split("?")[0];
    const root = resolve(typeof dir === "function" ? dir() : dir);
    let realRoot;
    try {
      realRoot = realpathSync(root);
    } catch {
      realRoot = root;
    }
    const found = /(^|\/)\.\.?(\/|$)/.test(rawPath) || /%2e%2e|%2f|%5c/i.test(rawPath)
      ? null : fileFor(root, realRoot, urlPath);
    if (!found) {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-cache" });
      res.end(req.method === "HEAD" ? undefined : "Not found\n");
      return;
    }
    const ext = extname(found.file).toLowerCase();
    const e = load(found.file, found.st);
    const headers = {
      "Content-Type": TYPES[ext] || "application/octet-stream",
      "Cache-Control": HASHED_NAME.test(basename(found.file)) ? IMMUTABLE : "no-cache",
      "X-Content-Type-Options": "nosniff",
    };
    const compressible = COMPRESSIBLE.has(ext);
    if (compressible) headers["Vary"] = "Accept-Encoding";
    const enc = compressible ? pickEncoding(req.headers["accept-encoding"]) : null;
    // One ETag for each encoding of the file: they are different bodies.
    headers["ETag"] = enc ? e.etag.slice(0, -1) + "-" + enc + '"' : e.etag;
    const match = req.headers["if-none-match"];
    if (match && match.split(",").some((t) => t.trim().replace(/^W\//, "") === headers["ETag"])) {
      res.writeHead(304, headers).end();
      return;
    }
    const body = enc ? encoded(e, enc) : e.raw;
    if (enc) headers["Content-Encoding"] = enc;
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const site = resolve(process.argv[2] || join("build-web", "site"));
  const port = Number(process.env.WEB_PORT || 8080);
  createSiteServer(site).listen(port, "127.0.0.1", () => {
    console.log(`serving ${site} on http://127.0.0.1:${port}/ (Ctrl-C to stop)`);
  });
}
