// FOUND A NEW TOWN in the play scene: the gold button over the upgrade cards, the preview and
// the confirmation dialogs, and the new town's greeting; and the game's record: STATS and
// AWARDS with their panels, the moment of a goal reached, the cards' milestone badges. The
// buttons, banner and badges join the HUD; the dialogs have a canvas of their own above it.
#include "construction/build_manager.h"
#include "content/gameplay.h"
#include "content/kit.h"
#include "digging/dig_manager.h"
#include "flow/new_town.h"
#include "flow/town_record.h"
#include "progress/economy.h"
#include "progress/milestones.h"

namespace content {

namespace {

constexpr Color kDiamond{0.6f, 0.9f, 1, 1};

// A dimmed screen with a window and a title; hidden until opened. `over`: it opens from the
// player's own tap, so it shows over any dialog already on screen. `y`: the window's centre
// above the screen's; every window keeps clear of the upgrade cards and their badges.
engine::Transform& TownDialog(engine::Engine& e, engine::Transform* root, const std::string& name,
                              const std::string& title, float height, engine::GameObject*& panel,
                              bool over, float y = 60) {
  auto& dim = UiImage(e, name, root, Fill(), {0, 0, 0, 0.55f});
  dim.gameObject().AddComponent<engine::Dialog>().opensOver = over;
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, y}, {860, height}),
                      palette::kPanelSolid, 40);
  UiText(e, "Title", &box.transform(), At({0.5f, 1}, {0, -90}, {800, 110}), title, 62,
         palette::kGold, engine::TextAlign::kCenter, true);
  dim.gameObject().SetActive(false);
  panel = &dim.gameObject();
  return box.transform();
}

}  // namespace

namespace {

// STATS and AWARDS on the left edge, the moment and the badges on the HUD (`hud`), their panels
// on the town's canvas (`root`); what they count connected to the dig site and the economy.
void BuildRecord(engine::Engine& e, engine::Transform* hud, engine::Transform* root,
                 DigManager& dig, Economy& economy, BuildManager& site) {
  auto& counter = e.CreateObject("Milestones").AddComponent<Milestones>();
  counter.buildingCount = static_cast<int>(site.building.size());
  auto& record = counter.gameObject().AddComponent<TownRecord>();
  record.audioSource = &counter.gameObject().AddComponent<engine::AudioSource>();
  record.fanfare = engine::AudioClip::Make("fanfare", 1.1f);

  // The moment of a goal reached: a banner over the world, for a few seconds.
  // Between the side buttons, under the level's goal.
  auto& banner = UiImage(e, "GoalReached", hud, At({0.5f, 1}, {0, -700}, {700, 140}),
                         {0.08f, 0.10f, 0.16f, 0.85f}, 40);
  record.momentTxt = &UiText(e, "Text", &banner.transform(), Fill(20, 0, 20, 0), "", 36,
                             palette::kGold, engine::TextAlign::kCenter, true);
  banner.gameObject().SetActive(false);
  record.moment = &banner.gameObject();

  // Over the top edge of each upgrade card (the HUD's, at -350, 0 and 350): its next milestone.
  const float card_x[3] = {-350, 0, 350};
  for (size_t i = 0; i < 3; ++i) {
    auto& pill =
        UiImage(e, "MilestoneBadge" + std::to_string(i), hud,
                At({0.5f, 0}, {card_x[i], 343}, {320, 44}), {0.08f, 0.10f, 0.16f, 0.8f}, 22);
    record.badges[i] = &UiText(e, "Text", &pill.transform(), Fill(), "", 24, palette::kGold);
  }

  // Under the pause and camera buttons, beside the level's goal and clear of every window.
  // Labels shrink to their buttons where a long word needs it.
  ShrinkToFit(*UiButton(e, "BtnStats", hud, At({0, 1}, {100, -545}, {160, 160}),
                        palette::kButtonBlue, "STATS", record, engine::Ref<&TownRecord::OpenStats>,
                        32)
                   .gameObject()
                   .GetComponentInChildren<engine::Text>());
  ShrinkToFit(*UiButton(e, "BtnAwards", hud, At({1, 1}, {-100, -545}, {160, 160}),
                        palette::kButtonPurple, "AWARDS", record,
                        engine::Ref<&TownRecord::OpenAchievements>, 30)
                   .gameObject()
                   .GetComponentInChildren<engine::Text>());

  auto& stats = TownDialog(e, root, "pnStats", "STATISTICS", 900, record.pnStats, true);
  record.statsTxt = &UiText(e, "Stats", &stats, At({0.5f, 0.5f}, {0, 40}, {800, 560}), "", 42);
  UiButton(e, "BtnStatsClose", &stats, At({0.5f, 0}, {0, 110}, {400, 160}), palette::kButtonGreen,
           "CLOSE", record, engine::Ref<&TownRecord::CloseStats>, 48);

  auto& list =
      TownDialog(e, root, "pnAchievements", "ACHIEVEMENTS", 1340, record.pnAchievements, true, 230);
  record.achievementsTitle = list.Find("Title")->gameObject().GetComponent<engine::Text>();
  const auto all = milestones::Achievements();
  const size_t per_column = (all.size() + 1) / 2;
  for (size_t i = 0; i < all.size(); ++i) {
    const float x = i < per_column ? -205.0f : 205.0f;
    const float y = -170.0f - 44.0f * static_cast<float>(i % per_column);
    record.achievementTxts.push_back(&UiText(e, "Achievement" + std::to_string(i), &list,
                                             At({0.5f, 1}, {x, y}, {400, 48}), "", 27,
                                             palette::kText, engine::TextAlign::kLeft));
  }
  UiButton(e, "BtnAchievementsClose", &list, At({0.5f, 0}, {0, 100}, {400, 160}),
           palette::kButtonGreen, "CLOSE", record, engine::Ref<&TownRecord::CloseAchievements>, 48);

  // What the record counts, and the moment it shows.
  dig.blockFull.Connect(counter, [&counter](engine::Transform*) { counter.BlockDug(); });
  economy.paid.Connect(counter,
                       [&counter](float coins, engine::Vec3) { counter.CoinsEarned(coins); });
  economy.rewardClaimed.Connect(
      counter, [&counter, &economy] { counter.CoinsEarned(economy.rewardForLevelCompletion); });
  counter.reached.Connect(record, [&record](std::string title) { record.Moment(title); });
}

}  // namespace

void BuildNewTown(engine::Engine& e, DigManager& dig, Economy& economy, BuildManager& site) {
  auto& town = e.CreateObject("NewTown").AddComponent<NewTown>();
  for (engine::Transform* b : site.building)
    if (b) town.buildingNames.push_back(b->gameObject().name());
  auto& canvas = UiCanvas(e, "Town", 4);
  auto* root = &canvas.transform();
  // The button, the record's banner and badges are pieces of the HUD, under its reward panel
  // (found by name: the panel is the HUD's, not the economy's).
  engine::GameObject* hud_canvas = e.Find("HUD");
  engine::Transform* reward =
      hud_canvas ? hud_canvas->transform().Find("pnLevelComplete") : nullptr;
  engine::Transform* hud = reward ? reward->parent() : nullptr;
  if (!hud) hud = root;

  town.foundButton =
      &UiButton(e, "BtnFoundNewTown", hud, At({0.5f, 0}, {0, 460}, {640, 160}), palette::kGold,
                "FOUND A NEW TOWN", town, engine::Ref<&NewTown::Offer>, 40)
           .gameObject();
  town.foundButton->SetActive(false);
  town.foundLabel = &ShrinkToFit(*town.foundButton->GetComponentInChildren<engine::Text>());
  BuildRecord(e, hud, root, dig, economy, site);
  // The economy's reward panel stays the topmost piece of the HUD, over these.
  if (reward && hud != root) {
    reward->SetParent(nullptr, false);
    reward->SetParent(hud, false);
  }

  auto& preview = TownDialog(e, root, "pnNewTownPreview", "A NEW TOWN", 900, town.pnPreview, true);
  town.previewTxt = &UiText(e, "Built", &preview, At({0.5f, 1}, {0, -190}, {800, 60}), "", 40);
  town.previewPaidTxt = &UiText(e, "Paid", &preview, At({0.5f, 1}, {0, -290}, {800, 110}), "", 80,
                                kDiamond, engine::TextAlign::kCenter, true);
  town.previewBonusTxt =
      &UiText(e, "Bonus", &preview, At({0.5f, 1}, {0, -420}, {800, 110}), "", 38, palette::kGold);
  UiText(e, "Kept", &preview, At({0.5f, 1}, {0, -560}, {800, 130}),
         "Starts over: dig site, buildings, upgrades, coins.\nKept: diamonds, towns, purchases, "
         "settings.",
         30, {0.85f, 0.88f, 0.95f, 1});
  UiButton(e, "BtnPreviewNo", &preview, At({0.5f, 0}, {-210, 120}, {360, 160}),
           palette::kButtonBlue, "NOT YET", town, engine::Ref<&NewTown::PreviewNo>, 48);
  UiButton(e, "BtnPreviewYes", &preview, At({0.5f, 0}, {210, 120}, {360, 160}),
           palette::kButtonGreen, "FOUND IT", town, engine::Ref<&NewTown::PreviewYes>, 48);

  auto& confirm =
      TownDialog(e, root, "pnNewTownConfirm", "ARE YOU SURE?", 640, town.pnConfirm, true);
  UiText(e, "Question", &confirm, At({0.5f, 0.5f}, {0, 40}, {800, 260}),
         "The dig site, the buildings, the upgrades\nand the coins start over.\nThe diamonds are "
         "yours for good.",
         40);
  UiButton(e, "BtnConfirmNo", &confirm, At({0.5f, 0}, {-210, 110}, {360, 160}),
           palette::kButtonBlue, "NO", town, engine::Ref<&NewTown::ConfirmNo>, 48);
  UiButton(e, "BtnConfirmYes", &confirm, At({0.5f, 0}, {210, 110}, {360, 160}),
           palette::kButtonGreen, "YES, FOUND", town, engine::Ref<&NewTown::ConfirmYes>, 44);

  auto& founded =
      TownDialog(e, root, "pnNewTownFounded", "A NEW TOWN!", 640, town.pnFounded, false);
  town.foundedTxt = &UiText(e, "Founded", &founded, At({0.5f, 0.5f}, {0, 40}, {800, 260}), "", 46,
                            kDiamond, engine::TextAlign::kCenter, true);
  UiButton(e, "BtnFoundedOk", &founded, At({0.5f, 0}, {0, 110}, {400, 160}), palette::kButtonGreen,
           "BUILD!", town, engine::Ref<&NewTown::CloseFounded>, 48);
}

}  // namespace content
