// The page's saved progress in the browser's IndexedDB: the store's file (and any damaged copy
// the game keeps beside it) as one record per file, written whole after each flush of the
// game's store, and the rotating backups of its folder "backups/", each written again whenever
// the game has replaced it. Records have the shape emscripten's IndexedDB file system gave them, in the same
// database, so progress saved by earlier builds reads as it is.
//
// A write that fails (a full quota) or does not finish in time is reported to the game, which
// shows the "progress is not being saved" banner, and is tried again with a growing pause until
// it works. A database the browser closed or cleared under the page is opened again and the
// current state written again, once, with one notice.
const DB_NAME = "/prefs";
const DB_VERSION = 21;
const STORE = "FILE_DATA";
const FOLDER = "/prefs";
const BACKUPS = FOLDER + "/backups";
const WRITE_TIMEOUT_MS = 5000;
const RETRY_FIRST_MS = 1000;
const RETRY_MOST_MS = 30000;

function openDb() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB_NAME, DB_VERSION);
    req.onupgradeneeded = () => {
      const db = req.result;
      const store = db.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE)
                                                        : db.createObjectStore(STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error("the browser's storage is busy in another tab"));
  });
}

const describe = (e) => {
  const name = (e && e.name) || "";
  if (name === "QuotaExceededError") return "the browser's storage is full (QuotaExceededError)";
  return String((e && e.message) || e || "unknown error");
};

export class PageStore {
  constructor(log) {
    this.log = log;          // (level, text): "level<TAB>text" lines, as the game logs
    this.db = null;
    this.owner = true;       // false once another tab took the game over: nothing is written
    this.writing = false;
    this.again = false;
    this.retryMs = 0;
    this.retryTimer = 0;
    this.failing = "";       // why writes fail now; empty while they work
    this.written = 0;        // writes that reached the database
    this.keptAside = new Set();
    this.backupsWritten = new Map();  // backup file -> the modification time last written
    this.onProblem = () => {};  // (why) the game's banner: why, or "" once it works again
    this.onWritten = () => {};
    this.cleared = false;
  }

  async database() {
    if (this.db) return this.db;
    const db = await openDb();
    // Another tab upgrading or deleting the database, or the browser clearing the site's data:
    // let go, and open it again at the next write.
    db.onversionchange = () => { db.close(); if (this.db === db) { this.db = null; this.cleared = true; } };
    db.onclose = () => { if (this.db === db) { this.db = null; this.cleared = true; } };
    this.db = db;
    return db;
  }

  // Reads every saved file of the store's folder into emscripten's file system, before the game
  // opens the store.
  async loadInto(FS) {
    FS.mkdir(FOLDER);
    let db;
    try {
      db = await this.database();
    } catch (e) {
      this.log("warning", "prefs: could not read the saved progress from the browser's storage: " + describe(e));
      return;
    }
    const records = await new Promise((resolve, reject) => {
      const out = [];
      const tx = db.transaction([STORE], "readonly");
      const cursor = tx.objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        out.push([String(c.key), c.value]);
        c.continue();
      };
      tx.oncomplete = () => resolve(out);
      tx.onerror = () => reject(tx.error);
    }).catch((e) => {
      this.log("warning", "prefs: could not read the saved progress from the browser's storage: " + describe(e));
      return [];
    });
    for (const [path, entry] of records) {
      if (!path.startsWith(FOLDER + "/") || !entry || !entry.contents) continue;
      if (path.startsWith(BACKUPS + "/")) {
        // Only plain names: a record can never reach outside the backups' folder.
        const name = path.slice(BACKUPS.length + 1);
        if (!/^[A-Za-z0-9_.-]+$/.test(name) || name.endsWith(".part")) continue;
        try { FS.mkdir(BACKUPS); } catch (e) {}
        FS.writeFile(path, entry.contents);
        this.backupsWritten.set(path, FS.stat(path).mtime.getTime());
        continue;
      }
      if (path.slice(FOLDER.length + 1).includes("/")) continue;
      FS.writeFile(path, entry.contents);
      if (path !== FOLDER + "/prefs.sqlite3") this.keptAside.add(path);
    }
  }

  // The store's files as they stand after a flush: the store itself and copies kept aside that
  // are not in the database yet. Journals are transient and never saved.
  snapshot(FS) {
    const files = [];
    for (const name of FS.readdir(FOLDER)) {
      if (name === "." || name === ".." || name.endsWith("-journal")) continue;
      const path = FOLDER + "/" + name;
      if (path !== FOLDER + "/prefs.sqlite3" && this.keptAside.has(path)) continue;
      const stat = FS.stat(path);
      if (!FS.isFile(stat.mode)) continue;
      files.push([path, { timestamp: new Date(), mode: stat.mode, contents: FS.readFile(path) }]);
    }
    // The backups the game wrote or replaced since they were last kept; a part still being
    // written is not one.
    let names = [];
    try { names = FS.readdir(BACKUPS); } catch (e) {}
    for (const name of names) {
      if (name === "." || name === ".." || name.endsWith(".part") || name.endsWith("-journal")) continue;
      const path = BACKUPS + "/" + name;
      const stat = FS.stat(path);
      if (!FS.isFile(stat.mode)) continue;
      const mtime = stat.mtime.getTime();
      if (this.backupsWritten.get(path) === mtime) continue;
      files.push([path, { timestamp: new Date(), mode: stat.mode, contents: FS.readFile(path), mtime }]);
    }
    return files;
  }

  // Writes the store's files now, or as soon as the write in progress ends.
  persist(FS) {
    if (!this.owner) return;
    if (this.writing) { this.again = true; return; }
    clearTimeout(this.retryTimer);
    this.retryTimer = 0;
    this.writing = true;
    const files = this.snapshot(FS);
    let settled = false;
    const done = (error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      this.writing = false;
      if (error) this.failed(FS, error);
      else this.succeeded(files);
      if (this.again && this.owner) { this.again = false; this.persist(FS); }
    };
    // A write the browser never answers (seen on a full quota) counts as failed after a while.
    const timer = setTimeout(() => done(new Error("the browser's storage did not answer in time")),
                             WRITE_TIMEOUT_MS);
    const wasCleared = this.cleared;
    this.database().then((db) => {
      const tx = db.transaction([STORE], "readwrite");
      const store = tx.objectStore(STORE);
      for (const [path, entry] of files) store.put(entry, path);
      tx.oncomplete = () => {
        if (wasCleared) {
          this.cleared = false;
          this.log("warning", "prefs: the browser's storage was cleared while playing; the progress is saved in it again");
        }
        done(null);
      };
      tx.onabort = () => done(tx.error || new Error("the write was aborted"));
      tx.onerror = () => {};  // onabort follows with the reason
    }).catch((e) => {
      this.db = null;
      done(e);
    });
  }

  succeeded(files) {
    this.written++;
    this.onWritten();
    for (const [path, entry] of files) {
      if (path.startsWith(BACKUPS + "/")) this.backupsWritten.set(path, entry.mtime);
      else if (path !== FOLDER + "/prefs.sqlite3") this.keptAside.add(path);
    }
    this.retryMs = 0;
    if (this.failing) {
      this.failing = "";
      this.onProblem("");
    }
  }

  failed(FS, error) {
    const why = describe(error);
    if (!this.failing) this.onProblem(why);
    this.failing = why;
    // A database that went away is opened afresh at the next try.
    if (this.db && error && error.name === "InvalidStateError") this.db = null;
    this.retryMs = Math.min(RETRY_MOST_MS, this.retryMs ? this.retryMs * 2 : RETRY_FIRST_MS);
    this.retryTimer = setTimeout(() => { this.retryTimer = 0; this.persist(FS); }, this.retryMs);
  }

  // Once the write in progress (if any) has ended; true when the last write reached the database.
  async settle() {
    while (this.writing) await new Promise((r) => setTimeout(r, 20));
    return !this.failing;
  }
}
