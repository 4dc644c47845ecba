// Starts the game in the page: the offline cache, one game per site (web/site/tab_lock.js), the
// saved progress from IndexedDB (web/site/store.js), then the game's module (digsite.js), which
// runs the frames from there. The page's own texts are in the player's language (page_text.js).
import { pageText } from "./page_text.js";
import { PageStore } from "./store.js";
import { TabLock } from "./tab_lock.js";

const status = document.getElementById("status");
const fail = (text, ...values) => {
  pageText.say(status, text, ...values);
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
    button.onclick = async () => {
      if (asked) return;
      asked = true;
      button.disabled = true;
      pageText.say(button, "Loading the new version…");
      // The progress reaches the browser's storage before the page goes.
      if (globalThis.Module && Module._digsite_save) Module._digsite_save();
      if (globalThis.digsiteStore) await digsiteStore.settle();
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

// The page's own lines, as the game's: "level<TAB>text".
const log = (level, text) => {
  const line = level + "\t" + text;
  if (level === "error") console.error(line);
  else if (level === "warning") console.warn(line);
  else console.log(line);
};

const store = new PageStore(log);
globalThis.digsiteStore = store;
store.onWritten = () => { Module.digsiteStoreWrites = (Module.digsiteStoreWrites || 0) + 1; };
store.onProblem = (why) => {
  if (Module._digsite_store_problem) Module.ccall("digsite_store_problem", null, ["string"], [why]);
};

// "Dig Site is open in another tab", with the button that brings the game here.
const elsewhere = document.getElementById("elsewhere");
function showElsewhere(onPlayHere) {
  document.body.classList.add("elsewhere");
  const button = document.getElementById("play-here");
  button.onclick = () => {
    button.onclick = null;
    elsewhere.hidden = true;
    document.body.classList.remove("elsewhere");
    onPlayHere();
  };
  elsewhere.hidden = false;
}

const lock = new TabLock();
// Another tab asks for the game: save, stop, let go, and say where the game is now.
lock.onTakenOver = async () => {
  if (Module._digsite_stop) Module._digsite_stop();
  await store.settle();
  store.owner = false;
  showElsewhere(() => {
    // The other tab has played on: start again from what it saved.
    sessionStorage.setItem("digsite-take-over", "1");
    location.reload();
  });
};

let mine = await lock.tryTake();
if (!mine && sessionStorage.getItem("digsite-take-over")) mine = await lock.takeOver();
sessionStorage.removeItem("digsite-take-over");
if (!mine) {
  await new Promise((resolve) => showElsewhere(async () => {
    await lock.takeOver();
    resolve();
  }));
}

globalThis.Module = {
  canvas: document.getElementById("canvas"),
  preRun: [() => {
    // The saved progress goes into the game's file system before main() opens the store.
    addRunDependency("store");
    store.loadInto(FS).finally(() => removeRunDependency("store"));
  }],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => fail("The game stopped: {s}", what),
};

// The page may be closed from the background: save before it goes.
addEventListener("pagehide", () => {
  if (Module._digsite_save) Module._digsite_save();
});

const script = document.createElement("script");
script.src = "digsite.js";
script.onerror = () => fail("The game did not load. Check the connection and reload.");
document.body.appendChild(script);
