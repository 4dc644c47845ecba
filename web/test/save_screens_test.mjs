// The game's SAVES screens in the page, tapped through on a phone: EXPORT SAVE puts the code on
// the browser's clipboard and DOWNLOAD gives it as a file; IMPORT SAVE takes a desktop town's
// code by PASTE and by FILE, shows both towns side by side before anything changes, refuses a
// damaged code and changes nothing, and USE THE CODE plays the code's town. The town it replaced
// is a backup that stays in the browser's storage over a reload, and RESTORE BACKUP puts it back
// through the same comparison; the page keeps rotating backups from its start as the desktop does;
// the phone's back button steps out of each screen.
//
//   node web/test/save_screens_test.mjs SITE_DIR DESKTOP_BINARY [OUT_DIR]
//
// Screenshots go to OUT_DIR (default: SITE_DIR/../test). Ends with "N passed, N failed".
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, openPhone, saveNow, serve, sleep, testPaths, waitFirstFrame,
         waitScene } from "./harness.mjs";

const { check, finish } = checks();
const { site, desktop, out } = testPaths({ desktop: true });
const work = mkdtempSync(join(tmpdir(), "digsite-save-screens-"));

// A desktop town some minutes in, and its code.
const desktopProfile = join(work, "desktop");
execFileSync(desktop, ["--headless", "--profile", desktopProfile, "--start-scene", "GamePlay",
                       "--seconds", "240", "--bot", "greedy"], { stdio: "ignore" });
const desktopCode = execFileSync(desktop, ["save", "export", "--profile", desktopProfile],
                                 { encoding: "utf8" }).trim();
const desktopCoins = Number(execFileSync("sqlite3", [join(desktopProfile, "prefs.sqlite3"),
  "SELECT value FROM prefs WHERE key = '_coinsTotal'"], { encoding: "utf8" }).trim());

// One scripted page, tapped at the buttons' rectangles in its UI dump.
class Phone {
  constructor(phone, name) {
    Object.assign(this, phone);
    this.name = name;
    this.t = 0;
  }
  dump() {
    return this.page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._digsite_ui_dump())));
  }
  async wait(seconds) {
    this.t += seconds;
    await this.page.evaluate((s) => Module._digsite_run_to(s, 1), this.t);
  }
  async find(op) {
    const d = await this.dump();
    return d.elements.find((e) => e.kind === "button" && (e.operations || []).includes(op));
  }
  async text(path) {
    const d = await this.dump();
    const e = d.elements.find((x) => x.path.endsWith(path));
    return e ? e.text : "";
  }
  async tap(op, settle = 0.5) {
    const b = await this.find(op);
    if (!b) throw new Error(`no button on screen for ${op}`);
    const taken = await this.page.evaluate((x, y) => Module._digsite_press(x, y),
                                           b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
    if (!taken) throw new Error(`the tap on ${op} was not taken`);
    if (settle) await this.wait(settle);
  }
  // Waits, frame by frame, for the browser's answer (a paste, a file) to reach the game.
  async until(op) {
    for (let n = 0; n < 100; n++) {
      if (await this.find(op)) return true;
      await sleep(30);
      await this.wait(1 / 60);
    }
    return false;
  }
  pref(key, isFloat = false) {
    return this.page.evaluate((k, f) => Module.ccall("digsite_pref", "number", ["string", "number"],
                                                     [k, f ? 1 : 0]), key, isFloat);
  }
  async shot(what) {
    await sleep(300);
    await this.page.screenshot({ path: join(out, `save-screens-${what}-${this.name}.png`) });
  }
  async openSaves() {
    await this.tap("BtnPause");
    await this.tap("SettingBtn");
    await this.tap("OpenSaves");
  }
}

const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-save-screens-chromium-")));

async function open(width, height) {
  const phone = await openPhone(browser, width, height, 2);
  await phone.context.overridePermissions(origin, ["clipboard-read", "clipboard-write",
                                                   "clipboard-sanitized-write"]);
  await phone.page.goto(`${origin}/?script=1&start=GamePlay`, { waitUntil: "load" });
  await waitFirstFrame(phone.page);
  await waitScene(phone.page, "GamePlay");
  const p = new Phone(phone, `${width}x${height}`);
  await p.wait(3);
  return p;
}
// The town in the figures play moves only by buying, building and earning; the clock's figures
// (time played, when a code was made) go on while the test steps.
const KEYS = [["_coinsTotal", true], ["_currentBuilding", false], ["_levelNo", false],
              ["_speedLvl", false], ["_diggerLvl", false], ["_earningLvl", false],
              ["_diamondsTotal", false]];
const town = async (p) => JSON.stringify(await Promise.all(KEYS.map(([k, f]) => p.pref(k, f))));
const weigh = (p, c) => p.page.evaluate((text) => JSON.parse(Module.UTF8ToString(
  Module.ccall("digsite_save_check", "number", ["string"], [text]))), c);
const sameTown = (w) => w.ok && ["buildings", "balance", "diamonds", "level"].every(
  (k) => w.here[k] === w.there[k]);
const clipboard = (p) => p.page.evaluate(() => navigator.clipboard.readText());
const setClipboard = (p, text) => p.page.evaluate((t) => navigator.clipboard.writeText(t), text);
const persisted = (p) => saveNow(p.page);
const storedFiles = (p) => p.page.evaluate(() => new Promise((resolve) => {
  const req = indexedDB.open("/prefs");
  req.onsuccess = () => {
    const keys = req.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").getAllKeys();
    keys.onsuccess = () => { resolve(keys.result.map(String)); req.result.close(); };
  };
  req.onerror = () => resolve([]);
}));

// A step that cannot go on (a button that never came) is one failure, and the rest still runs.
async function part(name, body) {
  try {
    await body();
  } catch (e) {
    check(`${name} went through`, false, e.message);
  }
}

// --- 360 x 640: export, a refused code, the desktop's town by PASTE, its backup restored --------
await part("360 x 640", async () => {
  const p = await open(360, 640);
  const files = await storedFiles(p);
  check("the page keeps its rotating backups in the browser's storage",
        ["hour", "day", "week"].every((s) => files.includes(`/prefs/backups/prefs-${s}.sqlite3`)),
        files.join(", "));
  await p.openSaves();
  check("SAVES opens its menu", !!(await p.find("OpenExport")) && !!(await p.find("OpenBackups")));
  await p.shot("menu");
  await p.tap("OpenExport");
  await p.shot("export");
  await p.tap("CopyCode", 0);
  const copied = await clipboard(p);
  check("COPY puts the page's code on the clipboard",
        copied.startsWith("DS1-") && sameTown(await weigh(p, copied)), `${copied.length} characters`);
  const downloads = mkdtempSync(join(tmpdir(), "digsite-save-screens-download-"));
  const cdp = await p.page.createCDPSession();
  await cdp.send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await p.tap("DownloadCode", 0);
  let file = null;
  for (let n = 0; n < 100 && !file; n++) {
    await sleep(100);
    try { file = readFileSync(join(downloads, "digsite-town.txt"), "utf8"); } catch { file = null; }
  }
  check("DOWNLOAD gives the code as a file", !!file && sameTown(await weigh(p, file)));
  // QR: the page's encoder draws the code, and a reader gets the same code back from the screen.
  await p.tap("ShowQr");
  await p.shot("qr");
  let scanned = "";
  try {
    scanned = execFileSync("zbarimg", ["--quiet", "--raw",
                                       join(out, `save-screens-qr-${p.name}.png`)],
                           { encoding: "utf8" }).trim();
  } catch (e) {
    scanned = `zbarimg: ${e.message}`;
  }
  check("QR shows a picture that reads back as the code", scanned === copied,
        `${scanned.length} of ${copied.length} characters`);
  await p.tap("SavesBack");
  await p.tap("SavesBack");

  // A damaged code: its reason, and nothing changed.
  const before = await town(p);
  const damaged = desktopCode.slice(0, 30) + (desktopCode[30] === "A" ? "B" : "A") + desktopCode.slice(31);
  await p.tap("OpenImport");
  await setClipboard(p, damaged);
  await p.tap("PasteCode", 0);
  let note = "";
  for (let n = 0; n < 100 && !note.includes("refused"); n++) {
    await sleep(30);
    await p.wait(1 / 60);
    note = await p.text("SavesImport/Note");
  }
  check("a damaged code is refused with its reason", note.includes("refused"), note);
  await p.shot("refused");
  check("a refused code changes nothing", (await town(p)) === before, await town(p));

  // The desktop's town, pasted: both towns side by side first.
  await setClipboard(p, desktopCode);
  await p.wait(0.5);
  await p.tap("PasteCode", 0);
  check("PASTE shows the comparison", await p.until("UseOther"));
  await p.wait(0.5);
  const there = await p.text("SavesCompare/Table/There");
  check("the comparison shows the code's town", there.includes("THE CODE") &&
        there.includes(desktopCoins.toFixed(2)), there);
  await p.shot("compare-fresh-page-desktop-code");
  await p.tap("KeepThisDevice");
  check("KEEP THIS DEVICE changes nothing", (await town(p)) === before, await town(p));
  await p.tap("OpenImport");
  await p.tap("PasteCode", 0);
  await p.until("UseOther");
  await p.wait(0.5);
  await p.tap("UseOther", 0);
  await p.wait(1);
  check("USE THE CODE plays the code's town",
        Math.abs((await p.pref("_coinsTotal", true)) - desktopCoins) < 0.01,
        String(await p.pref("_coinsTotal", true)));
  check("the town it replaced is kept in the browser's storage", await persisted(p) &&
        (await storedFiles(p)).includes("/prefs/backups/prefs-previous.sqlite3"));

  // Over a reload, the backup "previous" is there and restores the fresh town.
  await p.page.reload({ waitUntil: "load" });
  await waitFirstFrame(p.page);
  await waitScene(p.page, "GamePlay");
  p.t = 0;
  await p.wait(3);
  await p.openSaves();
  await p.tap("OpenBackups");
  const line = await p.text("BtnRestoreBackup3/Label");
  check("RESTORE BACKUP lists \"previous\" after a reload", line.startsWith("PREVIOUS"), line);
  await p.shot("backups");
  await p.tap("RestoreBackup3");
  check("a backup goes through the comparison", !!(await p.find("UseOther")));
  await p.tap("UseOther", 0);
  await p.wait(1);
  check("the backup's town is back", (await p.pref("_coinsTotal", true)) < desktopCoins,
        String(await p.pref("_coinsTotal", true)));
  check("the page logged no error", p.errors.length === 0, p.errors.join(" | "));
  await p.context.close();
});

// --- 540 x 960: the desktop's town by FILE -----------------------------------------------------
await part("540 x 960", async () => {
  const p = await open(540, 960);
  await p.openSaves();
  await p.tap("OpenImport");
  writeFileSync(join(work, "town.txt"), desktopCode + "\n");
  const [chooser] = await Promise.all([p.page.waitForFileChooser({ timeout: 10000 }),
                                       p.tap("PickCodeFile", 0)]);
  await chooser.accept([join(work, "town.txt")]);
  check("FILE shows the comparison", await p.until("UseOther"));
  await p.wait(0.5);
  await p.shot("compare-fresh-page-desktop-code");
  // The phone's back button steps out: to the import, the menu, the settings.
  const back = async () => {
    await p.page.evaluate(() => Module._digsite_back());
    await p.wait(0.5);
  };
  await back();
  check("back from the comparison shows the import", !!(await p.find("PasteCode")));
  await back();
  check("back from the import shows the menu", !!(await p.find("OpenImport")));
  await back();
  check("back from the menu shows the settings", !!(await p.find("Steering")) &&
        !(await p.find("OpenImport")));
  check("the page logged no error", p.errors.length === 0, p.errors.join(" | "));
  await p.context.close();
});

await browser.close();
server.close();
finish();
