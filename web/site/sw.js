// Offline play and updates, one whole version at a time.
//
// Each build is a version: VERSION and HASHES (every file of the game and its SHA-256) are
// stamped in by web/stamp.cmake. Installing a version fetches all of its files from the network,
// past the HTTP cache, checks each against its hash, and only when every one has arrived whole
// writes them into a new cache named for the version. A file that fails, is cut off or is of
// another build fails the install: nothing of the new version is kept, and the running version
// stays and goes on being served.
//
// Pages are answered from the live version's cache only, never refreshed into it from the
// network, so a page's index.html, start.js and digsite.js/.wasm/.data are always of one build.
// A new version waits, installed, until the page asks for it (the player taps "A new version is
// ready", web/site/start.js posts "skipWaiting") or no page of the old version is left open; on
// taking over it deletes the old version's cache.
const VERSION = "digsite-@BUILD_ID@";
const HASHES = {/*@HASHES@*/};
const PREFIX = "digsite-";

const hex = (buf) => Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, "0")).join("");

// One file from the network, as bytes, checked against its hash.
async function fetchWhole(url, hash) {
  const res = await fetch(new Request(url, { cache: "reload", credentials: "same-origin" }));
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  const body = await res.arrayBuffer();
  const got = hex(await crypto.subtle.digest("SHA-256", body));
  if (got !== hash) throw new Error(`${url}: not the file of ${VERSION}`);
  // The body is already decoded: keep only the type (the game's .wasm streams by it).
  const type = res.headers.get("Content-Type") || "application/octet-stream";
  return new Response(body, { status: 200, headers: { "Content-Type": type } });
}

async function installVersion() {
  // Every file in memory first: the cache is written only once all of them are there.
  const names = Object.keys(HASHES);
  const urls = ["./", ...names];
  const bodies = await Promise.all(urls.map((u) => fetchWhole(u, HASHES[u === "./" ? "index.html" : u])));
  try {
    const cache = await caches.open(VERSION);
    await Promise.all(urls.map((u, i) => cache.put(u, bodies[i])));
  } catch (e) {
    await caches.delete(VERSION);  // a half-written version (the storage was full): thrown away
    throw e;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(installVersion());
});

self.addEventListener("message", (event) => {
  if (event.data === "skipWaiting") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== VERSION)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== location.origin) return;
  // What the version does not hold (nothing the game needs) goes to the network, uncached.
  event.respondWith(
    caches.match(req, { cacheName: VERSION, ignoreSearch: true }).then((hit) => hit || fetch(req)));
});
