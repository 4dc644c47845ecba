// The goal line, the bonus label, the building dialog's message and the town-complete moment.
#include "content/goal_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "content/buildings.h"
#include "content/kit.h"
#include "flow/new_town.h"
#include "progress/economy.h"
#include "screens/back_button.h"

namespace content {

namespace {

const char* const kDot = " \u00b7 ";  // between the goal line's parts

void SetText(engine::Text* t, std::string text) {
  if (t && t->text != text) t->text = std::move(text);
}

std::string Of(int n, int count) {
  return std::to_string(n) + " of " + std::to_string(count);
}

}  // namespace

std::string GoalLine::GoalText(int building, int count, int percent) {
  if (building >= count) return "Town complete" + std::string(kDot) + Of(count, count) + " built";
  const int i = std::max(building, 0);
  return "Building " + Of(i + 1, count) + kDot + Title(i) + kDot + std::to_string(percent) + " %";
}

std::string GoalLine::FinishedText(int finished, int count) {
  const int i = std::clamp(finished, 0, count - 1);
  return Title(i) + " built: " + Of(i + 1, count);
}

std::string GoalLine::BonusText(int seconds_left) {
  if (seconds_left < 0) return "Bonus ready!";
  char clock[32];
  std::snprintf(clock, sizeof clock, "%d:%02d", seconds_left / 60, seconds_left % 60);
  return std::string("Bonus in ") + clock;
}

std::span<const engine::Operation> GoalLine::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&GoalLine::CloseTownComplete>("CloseTownComplete"),
  };
  return ops;
}

void GoalLine::Update() {
  if (site) {
    const int count = static_cast<int>(site->building.size());
    const int current = site->currentBuilding;
    if (current != building_) {
      const bool building = current >= 0 && current < count;
      engine::Transform* b = building ? site->building[static_cast<size_t>(current)] : nullptr;
      builder_ = b ? b->gameObject().GetComponent<BuildingAI>() : nullptr;
    }
    int percent = 0;
    if (builder_ && builder_->partsInAll() > 0) {
      const int64_t built = std::clamp(builder_->partsBuilt(), 0, builder_->partsInAll());
      percent = static_cast<int>(built * 100 / builder_->partsInAll());
    }
    if (current != building_ || percent != percent_) {
      building_ = current;
      percent_ = percent;
      ShowGoal();
    }
  }
  if (economy && economy->levelFillBar) {
    // Whole seconds left of the bar, rounded up; a bar of any stored length stays an int.
    const double left = static_cast<double>(economy->timeToCompleteLevel) *
                        (1.0 - static_cast<double>(economy->levelFillBar->fillAmount));
    const int seconds =
        economy->rewardWaiting()
            ? -1
            : static_cast<int>(std::min(std::ceil(std::max(left, 0.0)),
                                        static_cast<double>(std::numeric_limits<int>::max())));
    if (seconds != seconds_) {
      seconds_ = seconds;
      SetText(bonus, BonusText(seconds));
    }
  }
}

void GoalLine::ShowGoal() {
  const int count = static_cast<int>(site->building.size());
  if (count == 0) return;
  SetText(goal, GoalText(building_, count, percent_));
  // The building dialog comes up once the building before the current one is done.
  if (building_ > 0) SetText(finished, FinishedText(building_ - 1, count));
}

void GoalLine::TownCompleted() {
  if (townDialog) townDialog->SetActive(true);
}

void GoalLine::CloseTownComplete() {
  if (townDialog) townDialog->SetActive(false);
  // What comes after a complete town: a new one, its preview opened.
  if (NewTown* next = NewTown::Instance.get(engine())) next->Offer();
}

void BuildGoalLine(engine::Engine& e, BuildManager& site, Economy& economy) {
  auto& goals = e.CreateObject("Goals").AddComponent<GoalLine>();
  goals.site = &site;
  goals.economy = &economy;

  // On the HUD: the goal line between the pause and camera buttons, and the bonus label at the
  // left end of the bonus bar, each on a dark pill so that it reads over the world.
  if (engine::GameObject* hud = e.Find("HUD")) {
    auto* ht = &hud->transform();
    auto& pill = UiImage(e, "GoalLine", ht, {{0, 1}, {1, 1}, {180, -405}, {-180, -315}},
                         palette::kPanel, 30);
    goals.goal = &ShrinkToFit(UiText(e, "GoalText", &pill.transform(), Fill(20, 8, 20, 8), "", 40,
                                     palette::kText, engine::TextAlign::kCenter, true));
    auto& tag = UiImage(e, "BonusLabel", ht, {{0, 1}, {0, 1}, {60, -250}, {370, -200}},
                        palette::kPanel, 25);
    goals.bonus = &ShrinkToFit(UiText(e, "BonusText", &tag.transform(), Fill(12, 4, 12, 4), "", 34,
                                      palette::kText, engine::TextAlign::kCenter, true));
    // The reward panel stays the HUD's topmost piece.
    if (engine::Transform* reward = ht->Find("pnLevelComplete")) {
      reward->SetParent(nullptr, false);
      reward->SetParent(ht, false);
    }
  }

  engine::GameObject* screen = e.Find("PlayScreen");
  if (!screen) return;
  const engine::Transform* t = &screen->transform();
  for (const char* child : {"dialLevelComplete", "Window", "Message"})
    if (t) t = t->Find(child);
  if (auto* text = t ? t->gameObject().GetComponent<engine::Text>() : nullptr)
    goals.finished = &ShrinkToFit(*text);

  // The town complete: a celebration of its own, over whatever dialog is up.
  const int count = static_cast<int>(site.building.size());
  auto& dim = UiImage(e, "dialTownComplete", &screen->transform(), Fill(), {0, 0, 0, 0.55f});
  dim.gameObject().AddComponent<engine::Dialog>().opensOver = true;
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, 0}, {860, 760}),
                      palette::kPanelSolid, 40);
  auto* bt = &box.transform();
  ShrinkToFit(UiText(e, "Title", bt, At({0.5f, 1}, {0, -100}, {800, 110}), "TOWN COMPLETE!", 66,
                     palette::kGold, engine::TextAlign::kCenter, true));
  ShrinkToFit(UiText(e, "Message", bt, At({0.5f, 1}, {0, -300}, {800, 200}),
                     "All " + std::to_string(count) + " buildings stand:\nthe town is complete.",
                     48));
  auto& done = UiButton(e, "BtnTownContinue", bt, At({0.5f, 0}, {0, 130}, {560, 150}),
                        palette::kButtonGreen, "CONTINUE", goals, "CloseTownComplete", 52);
  dim.gameObject().SetActive(false);
  goals.townDialog = &dim.gameObject();
  if (auto* back = screen->GetComponent<BackButton>())
    back->steps.insert(back->steps.begin(), {goals.townDialog, &done});

  // The moment comes with the last building's last part, in play.
  if (count > 0)
    if (engine::Transform* last = site.building.back())
      if (auto* building = last->gameObject().GetComponent<BuildingAI>())
        building->finished.Connect(goals, [&goals](BuildingAI&) { goals.TownCompleted(); });
}

}  // namespace content
