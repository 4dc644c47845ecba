// The page's transfer code: what the page's scripts and tests call to export the save, weigh a
// code against this page's town and import it, and the browser's clipboard, file picker and
// download behind the game's SAVES screens. An import keeps the town it replaces as the backup
// "previous" in the store's folder (the page's storage keeps its files and its backups/),
// replaces the values in one transaction, hands the store to the browser's storage and starts
// over from the first scene, as a reset of progress does.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/prefs_backup.h"
#include "platform/save_format.h"
#include "platform/save_transfer.h"
#include "progress/save_summary.h"
#include "web/host.h"
#include "web/page.h"

using web::g_page;

namespace {

engine::SaveImage PageImage() {
  engine::SaveImage image;
  image.format = engine::kSaveFormat;
  image.game_version = std::string(engine::kGameVersion);
  image.made_at = g_page->engine.clock().Now();
  image.values = g_page->engine.prefs().Values();
  return image;
}

nlohmann::json Summary(const engine::SaveImage& image) {
  const progress::SaveSummary s = progress::Summarise(image.values);
  return {{"buildings", s.buildings},
          {"balance", s.balance},
          {"diamonds", s.diamonds},
          {"level", s.level},
          {"played", progress::FormatPlayed(s.played_seconds)},
          {"lastPlayed", progress::FormatMoment(s.last_played)},
          {"made", progress::FormatMoment(image.made_at)},
          {"version", image.game_version}};
}

// The code decoded and held to the playable range; why it is refused otherwise.
engine::DecodedCode Checked(const char* code) {
  engine::DecodedCode d = engine::DecodeTransferCode(code != nullptr ? code : "");
  if (d.ok) {
    if (std::string why = progress::PlayableProblem(d.image.values); !why.empty()) {
      d.ok = false;
      d.why = why;
    }
  }
  return d;
}

// The note is shown at most once in this browser (a mark in localStorage), and only where the
// browser does not keep the site's storage for good. SAVE A COPY downloads the code as a file.
// clang-format off
EM_JS(void, js_remind_to_keep_a_copy, (), {
  const note = document.getElementById("keep-copy");
  if (!note) return;
  const mark = "digsite-keep-copy-shown";
  try { if (localStorage.getItem(mark)) return; } catch (e) {}
  const show = () => {
    try { localStorage.setItem(mark, "1"); } catch (e) {}
    note.hidden = false;
    document.getElementById("keep-copy-ok").onclick = () => { note.hidden = true; };
    document.getElementById("keep-copy-save").onclick = () => {
      const code = UTF8ToString(Module._digsite_save_export());
      const a = document.createElement("a");
      a.href = URL.createObjectURL(new Blob([code + "\n"], { type: "text/plain" }));
      a.download = "digsite-town.txt";
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      note.hidden = true;
    };
    console.log("info\tprefs: suggested keeping a copy of the town");
  };
  if (!navigator.storage || !navigator.storage.persist) { show(); return; }
  navigator.storage.persist().then((kept) => { if (!kept) show(); }).catch(show);
});

// The browser's clipboard; a browser that refuses (no permission, no secure page) is logged.
EM_JS(void, js_copy_text, (const char* text), {
  const t = UTF8ToString(text);
  if (!navigator.clipboard || !navigator.clipboard.writeText) {
    console.log("warning\tthe browser gives no clipboard here");
    return;
  }
  navigator.clipboard.writeText(t).catch((e) => console.log("warning\tcopy refused: " + e));
});

// A paste or a picked file, handed to the game by digsite_give_text once the browser answers.
EM_JS(int, js_ask_for_text, (int from_file), {
  const give = (t) => {
    const n = lengthBytesUTF8(t) + 1;
    const p = _malloc(n);
    stringToUTF8(t, p, n);
    Module._digsite_give_text(p);
    _free(p);
  };
  if (from_file) {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".txt,text/plain";
    input.id = "digsite-code-file";
    input.style.display = "none";
    input.onchange = () => {
      const f = input.files && input.files[0];
      input.remove();
      if (!f) return;
      // No code is longer than a megabyte: a wrong file costs no memory.
      f.slice(0, 1 << 20).text().then(give).catch(() => give(""));
    };
    document.body.appendChild(input);
    input.click();
    return 1;
  }
  if (!navigator.clipboard || !navigator.clipboard.readText) return 0;
  navigator.clipboard.readText().then(give).catch((e) => {
    console.log("warning\tpaste refused: " + e);
    give("");
  });
  return 1;
});

EM_JS(int, js_offer_file, (const char* name, const char* text), {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([UTF8ToString(text)], { type: "text/plain" }));
  a.download = UTF8ToString(name);
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  return 1;
});
// clang-format on

}  // namespace

namespace web {

void RemindToKeepACopy() {
  js_remind_to_keep_a_copy();
}

void ConnectClipboard(engine::Engine& e) {
  e.app().set_clipboard(
      [](const std::string& text) { js_copy_text(text.c_str()); },
      [](engine::AppServices::TextSource from) {
        return js_ask_for_text(from == engine::AppServices::TextSource::kFile ? 1 : 0) != 0;
      },
      true);
  e.app().set_file_offerer([](const std::string& name, const std::string& text) {
    return js_offer_file(name.c_str(), text.c_str()) != 0;
  });
}

}  // namespace web

extern "C" {

// A paste or a file the game asked for (SAVES' IMPORT), from the page's scripts.
EMSCRIPTEN_KEEPALIVE void digsite_give_text(const char* text) {
  if (g_page) g_page->engine.app().GiveText(text != nullptr ? text : "");
}

// The transfer code of the page's save as it stands now.
EMSCRIPTEN_KEEPALIVE const char* digsite_save_export() {
  static std::string out;
  out = g_page ? engine::EncodeTransferCode(PageImage()) : "";
  return out.c_str();
}

// Both towns, as JSON: {"ok", "why", "here", "there"}; nothing is changed.
EMSCRIPTEN_KEEPALIVE const char* digsite_save_check(const char* code) {
  static std::string out;
  if (!g_page) return "{}";
  const engine::DecodedCode d = Checked(code);
  nlohmann::json j = {{"ok", d.ok}, {"why", d.why}, {"here", Summary(PageImage())}};
  if (d.ok) j["there"] = Summary(d.image);
  out = j.dump();
  return out.c_str();
}

// Imports a code the player chose to keep: 1 when done, 0 when refused (nothing changed).
EMSCRIPTEN_KEEPALIVE int digsite_save_import(const char* code) {
  if (!g_page || g_page->stopped) return 0;
  const engine::DecodedCode d = Checked(code);
  engine::PrefStore& prefs = g_page->engine.prefs();
  if (!d.ok) {
    g_page->engine.log().Warning("prefs: the transfer code is refused: " + d.why);
    return 0;
  }
  std::string why;
  if (engine::ReplaceSave(prefs, prefs.path().parent_path(), PageImage(), d.image.values, &why) ==
      engine::ReplaceOutcome::kBackupFailed) {
    g_page->engine.log().Warning("prefs: could not keep the town as a backup first (" + why +
                                 "); nothing changed");
    return 0;
  }
  g_page->engine.LoadScene(0);
  g_page->SaveStore();
  g_page->engine.log().Info("prefs: imported a transfer code");
  return 1;
}

}  // extern "C"
