// What the player is working towards, told one way everywhere in the play scene: the goal line
// on the HUD ("Building 8 of 42 · Post Office · 60 %", or the town complete), the timed bonus's
// countdown beside its bar ("Bonus in 0:23"), the building dialog's message naming the
// building just finished, and the town-complete moment when the last building is done. Each
// text is rewritten only when what it says changes, so a frame costs a few comparisons.
#pragma once

#include <span>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

class BuildManager;
class BuildingAI;
class Economy;

namespace content {

class GoalLine : public engine::Component {
  ENGINE_COMPONENT(GoalLine)
 public:
  BuildManager* site = nullptr;
  Economy* economy = nullptr;
  engine::Text* goal = nullptr;              // the goal line
  engine::Text* bonus = nullptr;             // beside the bonus bar
  engine::Text* finished = nullptr;          // the building dialog's message
  engine::GameObject* townDialog = nullptr;  // the town-complete moment

  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  // The last building is done: the town-complete moment.
  void TownCompleted();
  // The town-complete dialog's CONTINUE: on to the goal after the town, the new town's preview.
  void CloseTownComplete();

  // The texts for a building number (counted from 0; the count of buildings once the town
  // stands) and its progress in percent.
  static std::string GoalText(int building, int count, int percent);
  static std::string FinishedText(int finished, int count);
  static std::string BonusText(int seconds_left);  // below 0: the bonus is waiting

 private:
  void ShowGoal();

  static constexpr int kUnknown = -2;
  int building_ = kUnknown;  // the building the goal line names
  int percent_ = kUnknown;
  int seconds_ = kUnknown;  // the bonus countdown shown
  BuildingAI* builder_ = nullptr;
};

// Builds the goal line, the bonus label and the town-complete dialog over the play scene's HUD
// and dialogs, and connects them; after the HUD, the play screen and the build site exist.
void BuildGoalLine(engine::Engine& e, BuildManager& site, Economy& economy);

}  // namespace content
