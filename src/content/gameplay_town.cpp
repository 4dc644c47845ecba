// FOUND A NEW TOWN in the play scene: the gold button over the upgrade cards, the preview and
// the confirmation dialogs, and the new town's greeting. A canvas of its own above the HUD.
#include "construction/build_manager.h"
#include "content/gameplay.h"
#include "content/kit.h"
#include "scenes/new_town.h"

namespace content {

namespace {

constexpr Color kDiamond{0.6f, 0.9f, 1, 1};

// A dimmed screen with a window and a title; hidden until opened. `over`: it opens from the
// player's own tap, so it shows over any dialog already on screen.
engine::Transform& TownDialog(engine::Engine& e, engine::Transform* root, const std::string& name,
                              const std::string& title, float height, engine::GameObject*& panel,
                              bool over) {
  auto& dim = UiImage(e, name, root, Fill(), {0, 0, 0, 0.55f});
  dim.gameObject().AddComponent<engine::Dialog>().opensOver = over;
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, 60}, {900, height}),
                      palette::kPanelSolid, 40);
  UiText(e, "Title", &box.transform(), At({0.5f, 1}, {0, -90}, {840, 110}), title, 62,
         palette::kGold, engine::TextAlign::kCenter, true);
  dim.gameObject().SetActive(false);
  panel = &dim.gameObject();
  return box.transform();
}

}  // namespace

void BuildNewTown(engine::Engine& e, BuildManager& site) {
  auto& town = e.CreateObject("NewTown").AddComponent<NewTown>();
  for (engine::Transform* b : site.building)
    if (b) town.buildingNames.push_back(b->gameObject().name());
  auto& canvas = UiCanvas(e, "Town", 4);
  auto* root = &canvas.transform();

  town.foundButton = &UiButton(e, "BtnFoundNewTown", root, At({0.5f, 0}, {0, 400}, {640, 120}),
                               palette::kGold, "FOUND A NEW TOWN", town, "OfferNewTown", 46)
                          .gameObject();
  town.foundButton->SetActive(false);

  auto& preview = TownDialog(e, root, "pnNewTownPreview", "A NEW TOWN", 900, town.pnPreview, true);
  town.previewTxt = &UiText(e, "Built", &preview, At({0.5f, 1}, {0, -190}, {840, 60}), "", 40);
  town.previewPaidTxt = &UiText(e, "Paid", &preview, At({0.5f, 1}, {0, -290}, {840, 110}), "", 80,
                                kDiamond, engine::TextAlign::kCenter, true);
  town.previewBonusTxt =
      &UiText(e, "Bonus", &preview, At({0.5f, 1}, {0, -420}, {840, 110}), "", 38, palette::kGold);
  UiText(e, "Kept", &preview, At({0.5f, 1}, {0, -560}, {840, 130}),
         "Starts over: dig site, buildings, upgrades, coins.\nKept: diamonds, towns, purchases, "
         "settings.",
         30, {0.85f, 0.88f, 0.95f, 1});
  UiButton(e, "BtnPreviewNo", &preview, At({0.5f, 0}, {-210, 120}, {360, 140}),
           palette::kButtonBlue, "NOT YET", town, "PreviewNo", 48);
  UiButton(e, "BtnPreviewYes", &preview, At({0.5f, 0}, {210, 120}, {360, 140}),
           palette::kButtonGreen, "FOUND IT", town, "PreviewYes", 48);

  auto& confirm =
      TownDialog(e, root, "pnNewTownConfirm", "ARE YOU SURE?", 640, town.pnConfirm, true);
  UiText(e, "Question", &confirm, At({0.5f, 0.5f}, {0, 40}, {840, 260}),
         "The dig site, the buildings, the upgrades\nand the coins start over.\nThe diamonds are "
         "yours for good.",
         40);
  UiButton(e, "BtnConfirmNo", &confirm, At({0.5f, 0}, {-210, 110}, {360, 140}),
           palette::kButtonBlue, "NO", town, "ConfirmNo", 48);
  UiButton(e, "BtnConfirmYes", &confirm, At({0.5f, 0}, {210, 110}, {360, 140}),
           palette::kButtonGreen, "YES, FOUND", town, "FoundNewTown", 44);

  auto& founded =
      TownDialog(e, root, "pnNewTownFounded", "A NEW TOWN!", 640, town.pnFounded, false);
  town.foundedTxt = &UiText(e, "Founded", &founded, At({0.5f, 0.5f}, {0, 40}, {840, 260}), "", 46,
                            kDiamond, engine::TextAlign::kCenter, true);
  UiButton(e, "BtnFoundedOk", &founded, At({0.5f, 0}, {0, 110}, {400, 140}), palette::kButtonGreen,
           "BUILD!", town, "CloseFounded", 48);
}

}  // namespace content
