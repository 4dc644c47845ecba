// The record of the game in the play scene: the statistics panel, the achievements list, the
// moment an achievement or an upgrade milestone is reached (a banner for a few seconds, with a
// fanfare), and the badge over each upgrade card that names its next milestone.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

class TownRecord : public engine::Component {
  ENGINE_COMPONENT(TownRecord)
 public:
  // --- set in the scene ---
  engine::GameObject* pnStats = nullptr;
  engine::Text* statsTxt = nullptr;
  engine::GameObject* pnAchievements = nullptr;
  engine::Text* achievementsTitle = nullptr;
  std::vector<engine::Text*> achievementTxts;  // one a line, in the table's order
  engine::GameObject* moment = nullptr;        // the banner of a goal reached
  engine::Text* momentTxt = nullptr;
  std::array<engine::Text*, 3> badges{};  // speed, digger, earning: the next milestone
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> fanfare;
  float momentSeconds = 3.5f;

  static constexpr engine::ManagerSlot<TownRecord> Instance{"TownRecord.Instance"};

  void Awake() override;
  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  void OpenStats();
  void CloseStats();
  void OpenAchievements();
  void CloseAchievements();
  // The moment of a goal reached; one that comes while another shows waits its turn.
  void Moment(const std::string& title);

 private:
  void ShowBadges();
  std::string CoinsText(double coins) const;
  std::vector<std::string> waiting_;
  double moment_until_ = -1;  // unscaled seconds
  double next_badges_ = 0;
};
