// SAVES in the play scene's settings: the button in its slot and the screens it opens (one
// dialog window, its screens shown one at a time, BACK at its foot), laid out for a 360 x 640
// phone's 44 CSS px buttons. The page's DOWNLOAD and FILE show where the host can give files.
#include "content/kit.h"
#include "content/screens.h"
#include "screens/save_screens.h"

namespace content {

namespace {

using engine::TextAlign;

constexpr Vec2 kSavesWindowSize{900, 1400};

// A button pair along the window's foot, above BACK; one alone stands in the middle.
Anchors Pair(int k, bool alone) {
  return At({0.5f, 0}, {alone ? 0.0f : (k == 0 ? -215.0f : 215.0f), 300}, {400, 160});
}

engine::Text* Label(engine::Button& b) {
  return b.gameObject().GetComponentInChildren<engine::Text>();
}

}  // namespace

SaveScreens& AddSaveScreens(engine::Engine& e, engine::Transform* dialogs,
                            engine::Transform* settings) {
  auto& saves = dialogs->gameObject().AddComponent<SaveScreens>();
  UiButton(e, "BtnSaves", settings, SettingsSlot(0, 2), palette::kButtonGreen, "SAVES", saves,
           "OpenSaves", 44);
  engine::Transform* box =
      Window(e, "pnSaves", dialogs, kSavesWindowSize, "SAVES", palette::kText, saves.panel);
  saves.panel->GetComponent<engine::Dialog>()->opensOver = true;
  saves.titleTxt = box->Find("Title")->gameObject().GetComponent<engine::Text>();
  ShrinkToFit(*saves.titleTxt);
  UiButton(e, "BtnSavesBack", box, At({0.5f, 0}, {0, 100}, {560, 160}), palette::kSteel, "BACK",
           saves, "SavesBack", 52);
  auto screen = [&](const char* name) {
    auto& s = UiNode(e, name, box, Fill());
    s.SetActive(false);
    return &s;
  };
  const bool files_in = e.app().canPickFiles();
  const bool files_out = e.app().canOfferFiles();

  // The menu.
  saves.menu = screen("SavesMenu");
  auto* m = &saves.menu->transform();
  UiText(e, "Note", m, At({0.5f, 1}, {0, -250}, {820, 140}),
         "Take this town to another device, or go back to an earlier state of it.", 38);
  const std::pair<const char*, const char*> items[] = {{"EXPORT SAVE", "OpenExport"},
                                                       {"IMPORT SAVE", "OpenImport"},
                                                       {"RESTORE BACKUP", "OpenBackups"}};
  const Color colours[] = {palette::kButtonGreen, palette::kButtonBlue, palette::kButtonPurple};
  for (int k = 0; k < 3; ++k)
    UiButton(e, std::string("Btn") + items[k].second, m,
             At({0.5f, 1}, {0, -450.0f - 190.0f * static_cast<float>(k)}, {640, 160}), colours[k],
             items[k].first, saves, items[k].second, 48);

  // EXPORT SAVE: the code in lines, QR for its picture, what to do with it, COPY (and DOWNLOAD
  // in the page).
  saves.exportScreen = screen("SavesExport");
  auto* x = &saves.exportScreen->transform();
  auto& code_box =
      UiImage(e, "CodeBox", x, At({0.5f, 1}, {0, -410}, {820, 440}), {0.06f, 0.08f, 0.14f, 1}, 20);
  saves.codeTxt = &ShrinkToFit(UiText(e, "Code", &code_box.transform(), Fill(20, 20, 20, 20), "",
                                      30, palette::kText, TextAlign::kCenter));
  saves.qrButton = &UiButton(e, "BtnShowQr", x, At({0.5f, 0}, {0, 680}, {400, 150}),
                             palette::kButtonPurple, "QR", saves, "ShowQr", 48)
                        .gameObject();
  saves.qrButton->SetActive(false);
  saves.exportNote = &UiText(e, "Note", x, At({0.5f, 0}, {0, 510}, {820, 120}), "", 38);
  UiButton(e, "BtnCopyCode", x, Pair(0, !files_out), palette::kButtonGreen, "COPY", saves,
           "CopyCode", 48);
  if (files_out)
    UiButton(e, "BtnDownloadCode", x, Pair(1, false), palette::kButtonBlue, "DOWNLOAD", saves,
             "DownloadCode", 44);

  // The QR picture, as wide as the window lets it be, white around its modules.
  saves.qrScreen = screen("SavesQr");
  auto* q = &saves.qrScreen->transform();
  saves.qrImage = &UiImage(e, "QrPicture", q, At({0.5f, 0.5f}, {0, 40}, {860, 860}), {1, 1, 1, 1});
  UiText(e, "Note", q, At({0.5f, 0}, {0, 245}, {820, 110}), "Scan it on the other device.", 38);

  // IMPORT SAVE: what to do or why a code was refused, PASTE (and FILE in the page).
  saves.importScreen = screen("SavesImport");
  auto* im = &saves.importScreen->transform();
  saves.importNote = &UiText(e, "Note", im, At({0.5f, 1}, {0, -420}, {820, 420}), "", 40);
  UiButton(e, "BtnPasteCode", im, Pair(0, !files_in), palette::kButtonGreen, "PASTE", saves,
           "PasteCode", 48);
  if (files_in)
    UiButton(e, "BtnPickCodeFile", im, Pair(1, false), palette::kButtonBlue, "FILE", saves,
             "PickCodeFile", 48);

  // The comparison: what is compared, this device's town, the other's; then the choice.
  saves.compareScreen = screen("SavesCompare");
  auto* c = &saves.compareScreen->transform();
  auto& table =
      UiImage(e, "Table", c, At({0.5f, 1}, {0, -530}, {840, 660}), {0.06f, 0.08f, 0.14f, 1}, 20);
  auto column = [&](const char* name, float left, float width, TextAlign align, Color colour) {
    auto& t = UiText(e, name, &table.transform(),
                     At({0, 0.5f}, {left + width / 2, 0}, {width, 620}), "", 36, colour, align);
    return &ShrinkToFit(t);
  };
  saves.compareLabels = column("Labels", 12, 262, TextAlign::kLeft, palette::kGold);
  saves.compareHere = column("Here", 276, 276, TextAlign::kCenter, palette::kText);
  saves.compareThere = column("There", 554, 276, TextAlign::kCenter, palette::kText);
  UiButton(e, "BtnKeepThisDevice", c, Pair(0, false), palette::kButtonGreen, "KEEP THIS DEVICE",
           saves, "KeepThisDevice", 36);
  saves.useLabel = Label(UiButton(e, "BtnUseOther", c, Pair(1, false), palette::kOrange,
                                  "USE THE CODE", saves, "UseOther", 36));

  // RESTORE BACKUP: a button a backup, with its summary.
  saves.backupsScreen = screen("SavesBackups");
  auto* bk = &saves.backupsScreen->transform();
  for (int k = 0; k < 4; ++k) {
    const std::string op = "RestoreBackup" + std::to_string(k);
    auto& b = UiButton(e, "Btn" + op, bk,
                       At({0.5f, 1}, {0, -270.0f - 190.0f * static_cast<float>(k)}, {820, 170}),
                       palette::kButtonBlue, "BACKUP", saves, op, 30);
    saves.backupButtons.push_back(&b.gameObject());
    saves.backupTxts.push_back(&ShrinkToFit(*Label(b)));
    b.gameObject().SetActive(false);
  }
  saves.backupsNote = &UiText(e, "Note", bk, At({0.5f, 0}, {0, 290}, {820, 150}), "", 38);
  return saves;
}

}  // namespace content
