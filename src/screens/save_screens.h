// The play scene's SAVES: from the settings, a screen with EXPORT SAVE (the transfer code to
// copy, to show as a QR picture, and in the page to download), IMPORT SAVE (a code pasted or, in
// the page, a file picked) and RESTORE BACKUP (the profile's backups). A code or a backup is first
// shown beside this device's town; only USE THE CODE (or THE BACKUP) replaces it, through the store
// path of `digsite save import`: this device's town kept as the backup "previous" first, the values
// replaced in one transaction, then the play scene anew. A refused code says why and changes
// nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/prefs_backup.h"
#include "platform/save_transfer.h"
#include "platform/ui.h"

class SaveScreens : public engine::Component {
  ENGINE_COMPONENT(SaveScreens)
 public:
  // --- set in the scene ---
  engine::GameObject* panel = nullptr;  // the dialog holding every screen below
  engine::Text* titleTxt = nullptr;
  engine::GameObject* menu = nullptr;  // EXPORT SAVE, IMPORT SAVE, RESTORE BACKUP
  engine::GameObject* exportScreen = nullptr;
  engine::Text* codeTxt = nullptr;         // the code, in lines
  engine::Text* exportNote = nullptr;      // its length; "copied"
  engine::GameObject* qrButton = nullptr;  // shown where the host has a QR encoder
  engine::GameObject* qrScreen = nullptr;  // the code's QR picture, as wide as the window
  engine::Image* qrImage = nullptr;
  engine::GameObject* importScreen = nullptr;
  engine::Text* importNote = nullptr;  // what to do; why a code was refused
  engine::GameObject* compareScreen = nullptr;
  engine::Text* compareLabels = nullptr;
  engine::Text* compareHere = nullptr;
  engine::Text* compareThere = nullptr;
  engine::Text* useLabel = nullptr;  // USE THE CODE / USE THE BACKUP
  engine::GameObject* backupsScreen = nullptr;
  std::vector<engine::GameObject*> backupButtons;  // one a slot, in kBackupSlots' order
  std::vector<engine::Text*> backupTxts;
  engine::Text* backupsNote = nullptr;  // none yet; why one was refused

  enum class Screen { kClosed, kMenu, kExport, kImport, kCompare, kBackups, kQr };

  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  void OpenSaves();
  // Back one screen: the comparison to where it came from, the others to the menu, the menu
  // closes (the settings are under it).
  void Back();
  void OpenExport();
  void CopyCode();
  void DownloadCode();
  // The code as a QR picture on a screen of its own; back to EXPORT SAVE.
  void ShowQr();
  void OpenImport();
  void PasteCode();
  void PickCodeFile();
  void OpenBackups();
  void RestoreBackup(int index);
  void RestoreBackup0() { RestoreBackup(0); }
  void RestoreBackup1() { RestoreBackup(1); }
  void RestoreBackup2() { RestoreBackup(2); }
  void RestoreBackup3() { RestoreBackup(3); }
  void KeepThisDevice();
  void UseOther();

  // Weighs a code as IMPORT SAVE does: the comparison when it reads, its reason when refused.
  void Consider(const std::string& code);
  Screen screen() const { return screen_; }
  const std::string& code() const { return code_; }

 private:
  void Show(Screen s);
  engine::SaveImage Here() const;
  void ShowCompare(const std::string& there_name);
  void ListBackups();
  std::filesystem::path Profile() const;

  Screen screen_ = Screen::kClosed;
  Screen compare_from_ = Screen::kImport;
  bool waiting_ = false;  // for the host's paste or file
  std::string code_;      // the code EXPORT SAVE shows
  std::string qr_code_;   // the code qrImage's picture holds
  engine::SaveImage pending_;
  std::string pending_name_;
  std::vector<engine::BackupEntry> backups_;
};
