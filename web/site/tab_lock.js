// One game per site, as the desktop's profile lock has one game per profile: the tab that plays
// holds a lock, and a second tab waits behind "Dig Site is open in another tab" until its
// player presses PLAY HERE. The tab playing then saves, stops, shows the same notice and lets
// go; only then does the new tab load the saved progress and start. No two tabs ever write the
// store.
//
// The Web Locks API where the browser has it; elsewhere a claim in localStorage that the owner
// renews every second, and a BroadcastChannel (or the storage event) for the take-over.
const LOCK = "digsite-game";
const CHANNEL = "digsite-tabs";
const CLAIM = "digsite-owner";
const CLAIM_FRESH_MS = 3000;
const tabId = Math.random().toString(36).slice(2) + Date.now().toString(36);

function channel(onMessage) {
  if (typeof BroadcastChannel === "function") {
    const c = new BroadcastChannel(CHANNEL);
    c.onmessage = (e) => onMessage(e.data);
    return (msg) => c.postMessage(msg);
  }
  addEventListener("storage", (e) => {
    if (e.key === CHANNEL && e.newValue) onMessage(JSON.parse(e.newValue));
  });
  return (msg) => localStorage.setItem(CHANNEL, JSON.stringify({ ...msg, nonce: Math.random() }));
}

// Holds the game for this tab. `play()` resolves once this tab owns it; `onTakenOver(stop)` is
// called when another tab asks for it: `stop` must save and stop the game, and resolve after.
export class TabLock {
  constructor() {
    this.release = null;
    this.onTakenOver = async () => {};
    this.send = channel((msg) => this.message(msg));
  }

  async message(msg) {
    if (!msg || msg.type !== "take-over" || msg.from === tabId || !this.release) return;
    const release = this.release;
    this.release = null;
    await this.onTakenOver();
    release();
  }

  // Whether the game is free for this tab now; takes it when it is.
  async tryTake() {
    if (navigator.locks) {
      return new Promise((resolve) => {
        navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
          if (!lock) { resolve(false); return undefined; }
          resolve(true);
          return new Promise((let_go) => { this.release = let_go; });
        });
      });
    }
    return this.claim();
  }

  // Asks the tab playing to let go, and waits until this tab holds the game.
  async takeOver() {
    this.send({ type: "take-over", from: tabId });
    if (navigator.locks) {
      return new Promise((resolve) => {
        navigator.locks.request(LOCK, () => {
          resolve(true);
          return new Promise((let_go) => { this.release = let_go; });
        });
      });
    }
    while (!this.claim()) await new Promise((r) => setTimeout(r, 200));
    return true;
  }

  // The localStorage claim: taken when nobody renewed one lately (or it is this tab's, or the
  // owner let go), then renewed every second while held.
  claim() {
    const now = Date.now();
    let current = null;
    try { current = JSON.parse(localStorage.getItem(CLAIM) || "null"); } catch { current = null; }
    const free = !current || current.id === tabId || current.released || now - current.at > CLAIM_FRESH_MS;
    if (!free) return false;
    localStorage.setItem(CLAIM, JSON.stringify({ id: tabId, at: now }));
    const renew = setInterval(() => localStorage.setItem(CLAIM, JSON.stringify({ id: tabId, at: Date.now() })), 1000);
    this.release = () => {
      clearInterval(renew);
      localStorage.setItem(CLAIM, JSON.stringify({ id: tabId, at: Date.now(), released: true }));
    };
    return true;
  }
}
