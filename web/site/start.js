// Starts the game in the page: the offline cache, one game per site (web/site/tab_lock.js), the
// saved progress from IndexedDB (web/site/store.js), then the game's module (digsite.js), which
// runs the frames from there.
import { PageStore } from "./store.js";
import { TabLock } from "./tab_lock.js";

const status = document.getElementById("status");
const fail = (text) => {
  status.textContent = text;
  document.body.classList.add("failed");
};

if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker.register("sw.js").catch(() => {});  // the game runs without it too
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
