// Offline play: every file of the game is cached at install; pages are answered from the cache
// first and refreshed from the network when it is there. A new build (new VERSION) replaces
// the old cache.
const VERSION = "digsite-@BUILD_ID@";
const FILES = [
  "./", "index.html", "start.js", "store.js", "tab_lock.js", "digsite.js", "digsite.wasm", "digsite.data",
  "mixer-worklet.js", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "icon-maskable-512.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(VERSION).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== VERSION).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== location.origin) return;
  event.respondWith(
    caches.open(VERSION).then((cache) =>
      cache.match(req, { ignoreSearch: true }).then((hit) => {
        const fresh = fetch(req).then((res) => {
          if (res.ok) cache.put(req, res.clone());
          return res;
        });
        if (hit) {
          fresh.catch(() => {});
          return hit;
        }
        return fresh;
      })));
});
