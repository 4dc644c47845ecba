// Founding a new town: once enough buildings of the current town are finished, the player may
// trade it for diamonds and start over on a fresh dig site and build site. Each diamond raises
// every payment by a fixed share. The founding is one flush of the store: a kill at any moment
// leaves either the old town or the new one, whole, and the diamonds paid once.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace town {

// The settings, chosen from balance runs (`digsite simulate --bot founder`): the first chance
// to found comes at about 35 minutes of the greedy bot's play.
inline constexpr int kFoundingBuildings = 18;    // finished buildings before a town can be traded
inline constexpr int kDiamondBonusPercent = 10;  // what each diamond adds to every payment
inline constexpr int kDiamondDivisor = 36;       // diamonds: finished² / this, rounded down

// Finished buildings of the current town as the store holds them, within 0..building_count.
int FinishedBuildings(const engine::PrefStore& prefs, int building_count);
// Diamonds a town with this many finished buildings pays; 0 below the founding threshold.
int DiamondsFor(int finished);
// How much every payment is multiplied by with this many diamonds; exactly 1 with none.
float PaymentFactor(int diamonds);
// "+30%" for 3 diamonds; empty for none.
std::string BonusText(int diamonds);

struct Founding {
  int diamondsBefore = 0;
  int diamondsPaid = 0;       // the two below together
  int buildingDiamonds = 0;   // for the finished buildings
  int milestoneDiamonds = 0;  // for the upgrade milestones passed in this town
  int townsAfter = 0;         // towns founded, this one included
};

// What founding now would pay and give.
Founding Preview(const engine::PrefStore& prefs, int building_count);

// Writes the new town over the old one: the diamonds and the town's counters, the economy,
// dig site, build site and earnings while away as on a first start, then one flush. Settings,
// purchases and the clock are kept. `step`, when given, is told after each group is written
// (before the flush, and "flushed" after it): the kill test stops the game there. A town that
// pays no diamonds is left as it is (diamondsPaid 0).
Founding Found(engine::PrefStore& prefs, std::span<const std::string> building_names,
               const std::function<void(std::string_view step)>& step = {});

}  // namespace town
