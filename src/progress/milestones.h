// What the player has done over every town, and the goals along the way: the statistics
// (buildings, blocks, coins, time, towns), the achievements reached once each and kept in the
// save, and the upgrade milestones (levels 10, 25, 50 and 100 of each upgrade), each of which
// adds a diamond to what the next founding pays. None of it changes a payment of the town
// being played, so a game that never founds a town plays as it always has.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/prefs.h"
#include "platform/signal.h"

namespace milestones {

// The statistics as the store holds them.
struct Stats {
  long long buildings = 0;  // finished, in every town
  long long blocks = 0;
  double coins = 0;
  long long seconds = 0;
  int towns = 0;     // founded
  int bestTown = 0;  // most buildings finished in one town, this one included
  int diamonds = 0;
  int level = 0;  // this town's level number and upgrade levels
  int speedLvl = 0, diggerLvl = 0, earningLvl = 0;
  bool hourAwayCollected = false;  // the earnings of an hour or more away, collected now
};
Stats ReadStats(const engine::PrefStore& prefs, int building_count);

struct Achievement {
  std::string_view id;     // the stored key's name; never renamed
  std::string_view title;  // what the list and the moment show
  bool (*reached)(const Stats&);
};
std::span<const Achievement> Achievements();
bool Reached(const engine::PrefStore& prefs, const Achievement& a);

// The upgrade milestones: levels that each add a diamond to the next founding.
inline constexpr int kUpgradeMilestones[] = {10, 25, 50, 100};
// Milestones one upgrade at `level` has passed, and the next one (0 past the last).
int MilestonesPassed(int level);
int NextMilestone(int level);
// Diamonds the three upgrades' milestones add to this town's founding.
int MilestoneDiamonds(int speed_lvl, int digger_lvl, int earning_lvl);

}  // namespace milestones

// Counts the statistics while the play scene runs, and tells each achievement and upgrade
// milestone the moment it is reached. The content connects what it counts (full blocks, work
// payments) and what it shows (the moment).
class Milestones : public engine::Component {
  ENGINE_COMPONENT(Milestones)
 public:
  int buildingCount = 0;  // buildings of the town, for the statistics

  static constexpr engine::ManagerSlot<Milestones> Instance{"Milestones.Instance"};

  // A title for the moment: an achievement reached, or an upgrade milestone passed.
  engine::Signal<std::string> reached{"the milestone moment"};

  void Awake() override;
  void Start() override;
  void Update() override;

  // What the play scene counts.
  void BlockDug();
  void CoinsEarned(float coins);
  // The earnings while away collected, for how long an absence (found by watching the offer).
  void AwayCollected(long long seconds);

  milestones::Stats Read() const;

 private:
  // Achievements and milestones reached since the last look; once a second of play.
  void Look();

  double seconds_carry_ = 0;  // play not yet counted in whole seconds
  double next_look_ = 0;
  bool hour_away_ = false;
  long long offered_seconds_ = 0;  // the welcome-back offer at the last frame
  float offered_coins_ = 0;
  int speed_ = 0, digger_ = 0, earning_ = 0;  // upgrade levels at the last look
};
