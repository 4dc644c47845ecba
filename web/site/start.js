// Starts the game in the page: the offline cache, the store's folder from IndexedDB, then the
// game's module (digsite.js), which runs the frames from there.

const status = document.getElementById("status");
const fail = (text) => {
  status.textContent = text;
  document.body.classList.add("failed");
};

if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker.register("sw.js").catch(() => {});  // the game runs without it too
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
