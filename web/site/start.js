// Starts the game in the page: the offline cache, the store's folder from IndexedDB, then the
// game's module (digsite.js), which runs the frames from there.

const status = document.getElementById("status");
const fail = (text) => {
  status.textContent = text;
  document.body.classList.add("failed");
};

// The service worker (sw.js) keeps one whole version of the game for offline play. A newer
// version, once installed beside it, waits: the page offers it ("A new version is ready: tap to
// reload") and a tap hands over to it and reloads. Whenever the worker of a page changes, the
// page reloads, so that it never runs on with the files of two builds.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  const sw = navigator.serviceWorker;
  const hadWorker = !!sw.controller;  // not so on a first visit, which the first version takes over
  let asked = false, reloading = false;
  const offer = (reg) => {
    if (!reg.waiting || !sw.controller) return;
    const button = document.getElementById("update");
    button.hidden = false;
    button.onclick = () => {
      if (asked) return;
      asked = true;
      button.disabled = true;
      button.textContent = "Loading the new version…";
      if (Module._digsite_save) Module._digsite_save();
      if (reg.waiting) reg.waiting.postMessage("skipWaiting");
      else location.reload();
    };
  };
  sw.addEventListener("controllerchange", () => {
    if ((hadWorker || asked) && !reloading) {
      reloading = true;
      location.reload();
    }
  });
  sw.register("sw.js").then((reg) => {
    offer(reg);
    reg.addEventListener("updatefound", () => {
      const next = reg.installing;
      if (next) next.addEventListener("statechange", () => { if (next.state === "installed") offer(reg); });
    });
    // A page left open for days looks for a new version when it is shown again.
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible") reg.update().catch(() => {});
    });
  }).catch(() => {});  // the game runs without it too
}

globalThis.Module = {
  canvas: document.getElementById("canvas"),
  preRun: [() => {
    // The store's folder lives in IndexedDB; main() starts once it is read back.
    FS.mkdir("/prefs");
    FS.mount(IDBFS, {}, "/prefs");
    addRunDependency("store");
    FS.syncfs(true, (err) => {
      if (err) console.warn("warning\tprefs: could not read the saved progress from the browser's storage: " + err);
      removeRunDependency("store");
    });
  }],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => fail("The game stopped: " + what),
};

// The page may be closed from the background: save before it goes.
addEventListener("pagehide", () => {
  if (Module._digsite_save) Module._digsite_save();
});

const script = document.createElement("script");
script.src = "digsite.js";
script.onerror = () => fail("The game did not load. Check the connection and reload.");
document.body.appendChild(script);
