// SAVES in the play scene: export, import and restore through the comparison (see
// save_screens.h).
#include "screens/save_screens.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/qr_code.h"
#include "platform/save_format.h"
#include "progress/save_summary.h"

namespace {

// The code in lines for the screen; the copy and the file keep it in one piece.
std::string InLines(const std::string& code, std::size_t width) {
  std::string out;
  // At a width of 36, a code of 80 characters gives lines of 36, 36 and 8, with no line break at
  // the end. The width must be above 0, or the loop would not advance.
  for (std::size_t i = 0; i < code.size(); i += width) {
    if (!out.empty()) out += '\n';
    out += code.substr(i, width);
  }
  return out;
}

// Changes the letters a to z only; other bytes, those of accented letters included, stay as they
// are.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Back is bound as "SavesBack", the one name here that differs from its method; a button has to
// use the name given in this table.
std::span<const engine::Operation> SaveScreens::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&SaveScreens::OpenSaves>("OpenSaves"),
      engine::Op<&SaveScreens::Back>("SavesBack"),
      engine::Op<&SaveScreens::OpenExport>("OpenExport"),
      engine::Op<&SaveScreens::CopyCode>("CopyCode"),
      engine::Op<&SaveScreens::DownloadCode>("DownloadCode"),
      engine::Op<&SaveScreens::ShowQr>("ShowQr"),
      engine::Op<&SaveScreens::OpenImport>("OpenImport"),
      engine::Op<&SaveScreens::PasteCode>("PasteCode"),
      engine::Op<&SaveScreens::PickCodeFile>("PickCodeFile"),
      engine::Op<&SaveScreens::OpenBackups>("OpenBackups"),
      engine::Op<&SaveScreens::RestoreBackup0>("RestoreBackup0"),
      engine::Op<&SaveScreens::RestoreBackup1>("RestoreBackup1"),
      engine::Op<&SaveScreens::RestoreBackup2>("RestoreBackup2"),
      engine::Op<&SaveScreens::RestoreBackup3>("RestoreBackup3"),
      engine::Op<&SaveScreens::KeepThisDevice>("KeepThisDevice"),
      engine::Op<&SaveScreens::UseOther>("UseOther"),
  };
  return ops;
}

// Polls for the text that PasteCode or PickCodeFile asked for, since the answer may come some
// frames later.
void SaveScreens::Update() {
  if (!waiting_) return;
  std::optional<std::string> text = engine().app().TakeText();
  if (!text) return;
  waiting_ = false;
  // The answer is taken either way, but dropped if the player has meanwhile moved to another
  // screen.
  if (screen_ == Screen::kImport) Consider(*text);
}

// Sets screen_, the panel, the six screens and the title together, so that they cannot disagree.
// kClosed matches none of the six, so it hides them all along with the panel.
void SaveScreens::Show(Screen s) {
  screen_ = s;
  if (panel) panel->SetActive(s != Screen::kClosed);
  const std::pair<engine::GameObject*, Screen> screens[] = {{menu, Screen::kMenu},
                                                            {exportScreen, Screen::kExport},
                                                            {importScreen, Screen::kImport},
                                                            {compareScreen, Screen::kCompare},
                                                            {backupsScreen, Screen::kBackups},
                                                            {qrScreen, Screen::kQr}};
  for (const auto& [object, which] : screens)
    if (object) object->SetActive(which == s);
  const char* title = "SAVES";
  switch (s) {
    case Screen::kExport:
    case Screen::kQr:
      title = "EXPORT SAVE";
      break;
    case Screen::kImport:
      title = "IMPORT SAVE";
      break;
    case Screen::kCompare:
      title = "KEEP WHICH TOWN?";
      break;
    case Screen::kBackups:
      title = "RESTORE BACKUP";
      break;
    default:
      break;
  }
  if (titleTxt) titleTxt->text = title;
}

void SaveScreens::OpenSaves() {
  Show(Screen::kMenu);
}

// Goes one step back: the comparison to the screen it was opened from, the QR picture to the
// export, the menu to closed, and the others to the menu. Clearing waiting_ first keeps a late
// answer from opening a comparison the player has walked away from.
void SaveScreens::Back() {
  waiting_ = false;
  switch (screen_) {
    case Screen::kCompare:
      Show(compare_from_);
      break;
    case Screen::kQr:
      Show(Screen::kExport);
      break;
    case Screen::kMenu:
    case Screen::kClosed:
      Show(Screen::kClosed);
      break;
    default:
      Show(Screen::kMenu);
      break;
  }
}

// The folder that holds the preferences file. Listing the backups and replacing the save both take
// it from here, so they work on the same place.
std::filesystem::path SaveScreens::Profile() const {
  return engine().prefs().path().parent_path();
}

// Takes a new snapshot at each call, stamped with the moment of the call; the export, the
// comparison and the replacement each make their own.
engine::SaveImage SaveScreens::Here() const {
  engine::SaveImage image;
  image.format = engine::kSaveFormat;
  image.game_version = std::string(engine::kGameVersion);
  image.made_at = engine().clock().Now();
  image.values = engine().prefs().Values();
  return image;
}

void SaveScreens::OpenExport() {
  code_ = engine::EncodeTransferCode(Here());
  if (codeTxt) codeTxt->text = InLines(code_, 36);
  if (exportNote)
    exportNote->text =
        std::to_string(code_.size()) + " characters: COPY them into IMPORT SAVE on another device.";
  // The picture is made (and so uploaded) again only when the code has changed.
  if (qrImage && code_ != qr_code_) {
    const engine::QrMatrix matrix = engine::EncodeQr(code_);
    // A matrix of size 0 means the code gave no picture: the button below is then hidden and
    // ShowQr does nothing. The code is remembered all the same, so it is not encoded again in
    // vain.
    qrImage->picture = matrix.size > 0
                           ? std::make_shared<const engine::Picture>(engine::QrPicture(matrix))
                           : nullptr;
    qr_code_ = code_;
  }
  if (qrButton) qrButton->SetActive(qrImage && qrImage->picture);
  Show(Screen::kExport);
}

void SaveScreens::ShowQr() {
  if (qrImage && qrImage->picture) Show(Screen::kQr);
}

void SaveScreens::CopyCode() {
  // OpenExport fills code_; before that there is nothing to copy.
  if (code_.empty()) return;
  engine().app().CopyText(code_);
  if (exportNote) exportNote->text = "Copied: paste it into IMPORT SAVE on the other device.";
  engine().log().Info("prefs: copied the transfer code (" + std::to_string(code_.size()) +
                      " characters)");
}

void SaveScreens::DownloadCode() {
  if (code_.empty()) return;
  // The file is offered even where the scene has no note; the note changes only if the offer
  // succeeded.
  if (engine().app().OfferFile("digsite-town.txt", code_ + "\n") && exportNote)
    exportNote->text = "Saved as the file digsite-town.txt.";
}

void SaveScreens::OpenImport() {
  if (importNote)
    importNote->text =
        "Bring a code made by EXPORT SAVE on another device. Nothing changes before you choose.";
  Show(Screen::kImport);
}

void SaveScreens::PasteCode() {
  engine().app().TakeText();  // an answer to an earlier ask that was left is not this one
  waiting_ = engine().app().AskForText(engine::AppServices::TextSource::kClipboard);
  // An answer that is already there is handled within this press. If the ask was turned down,
  // waiting_ is false and this call does nothing.
  Update();
}

void SaveScreens::PickCodeFile() {
  // Drops an answer left from an earlier ask, as PasteCode does.
  engine().app().TakeText();
  waiting_ = engine().app().AskForText(engine::AppServices::TextSource::kFile);
  Update();
}

// Checks a code in two steps, first that it decodes and then that its values can be played, and
// changes nothing stored. Only a code that passes both becomes pending_ and goes on to the
// comparison, where the player decides.
void SaveScreens::Consider(const std::string& code) {
  engine::DecodedCode d = engine::DecodeTransferCode(code);
  std::string why = d.ok ? progress::PlayableProblem(d.image.values) : d.why;
  if (!why.empty()) {
    if (importNote) importNote->text = "This code is refused: " + why + ". Nothing was changed.";
    engine().log().Warning("prefs: the transfer code is refused: " + why);
    // Show and not OpenImport, which would write its own note over the refusal.
    Show(Screen::kImport);
    return;
  }
  pending_ = std::move(d.image);
  compare_from_ = Screen::kImport;
  ShowCompare("code");
}

// Writes the comparison as three texts side by side, which line up only while all have the same
// number of lines. The caller sets pending_ and compare_from_ first: the one is compared here, the
// other is where Back and a refusal return to.
void SaveScreens::ShowCompare(const std::string& there_name) {
  pending_name_ = there_name;
  std::string labels = "\n", here = "THIS DEVICE", there = "THE " + Upper(there_name);
  // A moment takes two lines, its date over its time, without the " UTC" that is said once
  // under the table; so the columns stay large on a phone.
  auto lines = [](std::string v) {
    // A value of the form "DAY TIME UTC" becomes DAY over TIME; one without the ending is left
    // alone, spaces included.
    if (v.size() > 4 && v.ends_with(" UTC")) {
      v.resize(v.size() - 4);
      if (const auto space = v.find(' '); space != std::string::npos) v[space] = '\n';
    }
    return v;
  };
  for (const progress::ComparisonRow& r : progress::Compare(Here(), pending_)) {
    std::string a = lines(r.here), b = lines(r.there), what = r.what;
    // If either value takes two lines, the cells of this row with one line get a second holding a
    // space, so the next row starts level in all three columns.
    const bool two = a.find('\n') != std::string::npos || b.find('\n') != std::string::npos;
    for (std::string* v : {&a, &b, &what})
      if (two && v->find('\n') == std::string::npos) *v += "\n ";
    labels += "\n" + what;
    here += "\n" + a;
    there += "\n" + b;
  }
  labels += "\n(times in UTC)";
  // Matches the line about UTC that the labels have just gained.
  here += "\n ";
  there += "\n ";
  // Each row brings its own line break, so the text starts with two; dropping one leaves a single
  // blank line beside the column titles.
  if (compareLabels) compareLabels->text = labels.substr(1);
  if (compareHere) compareHere->text = here;
  if (compareThere) compareThere->text = there;
  if (useLabel) useLabel->text = "USE THE " + Upper(there_name);
  Show(Screen::kCompare);
}

void SaveScreens::OpenBackups() {
  ListBackups();
  Show(Screen::kBackups);
}

// Button i stands for backups_[i], and RestoreBackup relies on the same order. Buttons without a
// backup are hidden, and backups beyond the last button are not shown.
void SaveScreens::ListBackups() {
  backups_ = engine::ListBackups(Profile());
  for (std::size_t i = 0; i < backupButtons.size(); ++i) {
    const bool shown = i < backups_.size();
    if (backupButtons[i]) backupButtons[i]->SetActive(shown);
    if (!shown || i >= backupTxts.size() || !backupTxts[i]) continue;
    const engine::BackupEntry& b = backups_[i];
    std::string line = Upper(b.slot);
    // An unreadable backup keeps its line and button, with the reason in place of the summary.
    if (!b.readable) {
      line += ": cannot be read\n" + b.why;
    } else {
      const progress::SaveSummary s = progress::Summarise(b.image.values);
      line += " - made " + progress::FormatMoment(b.image.made_at) + "\n" +
              std::to_string(s.buildings) + " buildings, " + progress::FormatBalance(s.balance) +
              ", played " + progress::FormatPlayed(s.played_seconds);
    }
    backupTxts[i]->text = line;
  }
  if (backupsNote)
    backupsNote->text = backups_.empty() ? "No backups yet: the game keeps them as you play."
                                         : "A backup is shown beside this device's town first.";
}

void SaveScreens::RestoreBackup(int index) {
  // The index counts in the list as last read; 3 does nothing when only two backups were found.
  if (index < 0 || static_cast<std::size_t>(index) >= backups_.size()) return;
  const engine::BackupEntry& b = backups_[static_cast<std::size_t>(index)];
  std::string why = b.readable ? progress::PlayableProblem(b.image.values) : b.why;
  if (!why.empty()) {
    if (backupsNote) backupsNote->text = "This backup is refused: " + why + ".";
    return;
  }
  // A copy, so the list stays whole if the player goes back and picks another.
  pending_ = b.image;
  compare_from_ = Screen::kBackups;
  ShowCompare("backup");
}

// Drops the pending town. A backup's comparison returns to the list of backups, but a code's goes
// to the menu, not to the import screen.
void SaveScreens::KeepThisDevice() {
  pending_ = {};
  Show(compare_from_ == Screen::kBackups ? Screen::kBackups : Screen::kMenu);
}

void SaveScreens::UseOther() {
  // Acts only from the comparison and with values pending, so a press on any other screen cannot
  // replace the save.
  if (screen_ != Screen::kCompare || pending_.values.empty()) return;
  engine::PrefStore& prefs = engine().prefs();
  // Writes both notes, as the comparison may have come from either screen, then returns there
  // through Show, since OpenImport and OpenBackups would overwrite them.
  auto refuse = [this](const std::string& why) {
    engine().log().Warning("prefs: " + why + "; nothing changed");
    if (importNote) importNote->text = "Nothing was changed: " + why + ".";
    if (backupsNote) backupsNote->text = "Nothing was changed: " + why + ".";
    Show(compare_from_);
  };
  // Asked before ReplaceSave, so that a store that cannot be written is left alone from the start.
  if (prefs.state() != engine::PrefStore::OpenState::kWritable) {
    refuse("the save cannot be written now");
    return;
  }
  // The store path of `digsite save import`: this device's town kept as the backup "previous"
  // first, then the new values in one transaction.
  std::string why;
  // Only a failed backup stops the change, as this device's town would otherwise be lost. A failed
  // write is logged and then goes on to load the scene, as success does.
  switch (engine::ReplaceSave(prefs, Profile(), Here(), pending_.values, &why)) {
    case engine::ReplaceOutcome::kBackupFailed:
      refuse("could not keep this device's town as a backup first (" + why + ")");
      return;
    case engine::ReplaceOutcome::kWriteFailed:
      engine().log().Warning("prefs: the new town is not written yet (" + why +
                             "); it is tried again");
      break;
    case engine::ReplaceOutcome::kDone:
      break;
  }
  engine().log().Info("prefs: this device now plays the " + pending_name_ +
                      "'s town; the one it had is kept as the backup \"previous\"");
  pending_ = {};
  // Last: the play scene anew, from the new values; this scene is gone afterwards.
  engine().LoadScene(engine().activeSceneName());
}
