// A town moves between the desktop and the page by its transfer code and comes back the same: a
// three-hour profile exported by the desktop is imported into a scripted page, which keeps it
// through a reload and exports it again, and the desktop imports that code into a new profile
// with every stored value as the first one had it. A damaged, a truncated and a hostile code are
// refused by the page with the reason, and nothing changes. A player's page whose browser keeps
// nothing for good suggests, once, after the first finished building, keeping a copy: its SAVE A
// COPY downloads the code, which the desktop imports.
//
//   node web/test/transfer_test.mjs SITE_DIR DESKTOP_BINARY [OUT_DIR]
//
// Ends with "N passed, N failed".
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { checks, launchChromium, openPhone, saveNow, serve, sleep, testPaths,
         waitFirstFrame } from "./harness.mjs";

const { check, finish } = checks();
const { site, desktop, out } = testPaths({ desktop: true });
const work = mkdtempSync(join(tmpdir(), "digsite-transfer-"));

// The stored values of a desktop profile, as the sqlite3 tool reads them.
const storeRows = (profile) => execFileSync(
  "sqlite3", ["-json", join(profile, "prefs.sqlite3"), "SELECT key, type, value FROM prefs ORDER BY key"],
  { encoding: "utf8" });

// --- the desktop's three hours ----------------------------------------------------------------
const first = join(work, "first");
execFileSync(desktop, ["simulate", "--hours", "3", "--profile", first, "--csv", join(work, "a.csv"),
                       "--plot", join(work, "a.svg")], { stdio: "ignore" });
const firstCode = join(work, "first.code");
execFileSync(desktop, ["save", "export", "--profile", first, firstCode], { stdio: "ignore" });
const code = readFileSync(firstCode, "utf8").trim();
check("the desktop exports a code", code.startsWith("DS1-"), `${code.length} characters`);

// --- the page ---------------------------------------------------------------------------------
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/?script=1`;
const browser = await launchChromium(mkdtempSync(join(tmpdir(), "digsite-transfer-chromium-")));
const { page, errors } = await openPhone(browser, 390, 844, 2);
await page.goto(base, { waitUntil: "load" });
await waitFirstFrame(page);

const weigh = (c) => page.evaluate((text) => JSON.parse(Module.UTF8ToString(
  Module.ccall("digsite_save_check", "number", ["string"], [text]))), c);
const pageImport = (c) => page.evaluate((text) =>
  Module.ccall("digsite_save_import", "number", ["string"], [text]), c);
const pageExport = () => page.evaluate(() => Module.UTF8ToString(Module._digsite_save_export()));
const persisted = () => saveNow(page);

// Refused codes change nothing: the page's own code before and after is the same.
const fresh = await pageExport();
// A hostile code with a right checksum: the desktop exports a profile whose balance was set
// below zero by hand, as its store reads it.
const hostileProfile = join(work, "hostile");
execFileSync(desktop, ["--headless", "--profile", hostileProfile, "--start-scene", "GamePlay",
                       "--seconds", "1"], { stdio: "ignore" });
execFileSync("sqlite3", [join(hostileProfile, "prefs.sqlite3"),
                         "UPDATE prefs SET value = -50 WHERE key = '_coinsTotal'"]);
const hostile = execFileSync(desktop, ["save", "export", "--profile", hostileProfile],
                             { encoding: "utf8" }).trim();
const damaged = code.slice(0, 40) + (code[40] === "A" ? "B" : "A") + code.slice(41);
for (const [name, bad, says] of [["damaged", damaged, "damaged"],
                                 ["truncated", code.slice(0, Math.floor(code.length / 2)), "damaged"],
                                 ["hostile", hostile, "_coinsTotal"]]) {
  const w = await weigh(bad);
  check(`a ${name} code is refused with the reason`, !w.ok && w.why.includes(says), w.why);
  check(`a ${name} code is not imported`, (await pageImport(bad)) === 0);
  check(`a ${name} code changes nothing`, (await pageExport()) === fresh);
}

// The desktop's town, weighed and then imported.
const w = await weigh(code);
check("the page weighs both towns", w.ok && w.there && w.here && w.there.buildings > w.here.buildings,
      JSON.stringify(w));
check("the page imports the code", (await pageImport(code)) === 1);
check("the page keeps the imported town", await persisted());
await page.reload({ waitUntil: "load" });
await waitFirstFrame(page);
const back = await pageExport();
check("the page exports a code after a reload", back.startsWith("DS1-"), `${back.length} characters`);
writeFileSync(join(work, "back.code"), back + "\n");

// --- and back on the desktop -------------------------------------------------------------------
const second = join(work, "second");
execFileSync(desktop, ["save", "import", "--profile", second, "--yes", join(work, "back.code")],
             { stdio: "ignore" });
const a = storeRows(first), b = storeRows(second);
check("the round trip gives the same stored values", a === b,
      a === b ? `${JSON.parse(a).length} values` : `${a.slice(0, 300)}\n${b.slice(0, 300)}`);
check("the page logged no error", errors.length === 0, errors.join(" | "));

// --- the reminder, once, after the first finished building -----------------------------------
// A player's page (not scripted) whose browser keeps nothing for good, then one that does.
async function playerPage(kept) {
  const phone = await openPhone(browser, 390, 844, 2);
  await phone.page.evaluateOnNewDocument((k) => {
    if (navigator.storage) navigator.storage.persist = () => Promise.resolve(k);
  }, kept);
  await phone.page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "load" });
  await waitFirstFrame(phone.page);
  return phone;
}
const noteShown = (p) => p.evaluate(() => !document.getElementById("keep-copy").hidden);
const waitNote = async (p, ms) => {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (await noteShown(p)) return true;
    await sleep(100);
  }
  return false;
};
const setBuilding = (p) => p.evaluate(() =>
  Module.ccall("digsite_set_pref_int", null, ["string", "number"], ["_currentBuilding", 1]));
{
  const { page: p, errors: e } = await playerPage(false);
  check("no reminder before a building is finished", !(await waitNote(p, 3000)));
  await setBuilding(p);
  check("the reminder shows after the first finished building", await waitNote(p, 5000));
  await p.screenshot({ path: join(out, "transfer-reminder.png") });
  const downloads = mkdtempSync(join(tmpdir(), "digsite-transfer-download-"));
  const cdp = await p.createCDPSession();
  await cdp.send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await p.click("#keep-copy-save");
  let file = null;
  for (let n = 0; n < 100 && !file; n++) {
    await sleep(100);
    try { file = readFileSync(join(downloads, "digsite-town.txt"), "utf8"); } catch { file = null; }
  }
  check("SAVE A COPY downloads the town's code", !!file && file.startsWith("DS1-"),
        file ? `${file.trim().length} characters` : "no file");
  check("the reminder closes", !(await noteShown(p)));
  if (file) {
    const copy = join(work, "copy");
    writeFileSync(join(work, "copy.code"), file);
    execFileSync(desktop, ["save", "import", "--profile", copy, "--yes", join(work, "copy.code")],
                 { stdio: "ignore" });
    check("the downloaded copy imports on the desktop",
          JSON.parse(storeRows(copy)).some((r) => r.key === "_currentBuilding" && r.value === 1));
  }
  await p.reload({ waitUntil: "load" });
  await waitFirstFrame(p);
  await setBuilding(p);
  check("the reminder shows only once", !(await waitNote(p, 3000)));
  check("the reminding page logged no error", e.length === 0, e.join(" | "));
}
{
  const { page: p } = await playerPage(true);
  await setBuilding(p);
  check("a browser that keeps the storage gets no reminder", !(await waitNote(p, 3000)));
}

await browser.close();
server.close();
finish();
