// The founding of a new town: its preview and the one flush that trades the old town for it.
#include "progress/town.h"

#include <algorithm>
#include <climits>

#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/milestones.h"

namespace town {

int FinishedBuildings(const engine::PrefStore& prefs, int building_count) {
  return std::clamp(prefs.GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault), 0,
                    std::max(0, building_count));
}

int DiamondsFor(int finished) {
  if (finished < kFoundingBuildings) return 0;
  return finished * finished / kDiamondDivisor;
}

float PaymentFactor(int diamonds) {
  if (diamonds <= 0) return 1.0f;
  return 1.0f + static_cast<float>(diamonds) * static_cast<float>(kDiamondBonusPercent) / 100.0f;
}

std::string BonusText(int diamonds) {
  if (diamonds <= 0) return {};
  const long long percent = static_cast<long long>(diamonds) * kDiamondBonusPercent;
  return "+" + engine::FormatInt(static_cast<int>(std::min<long long>(percent, INT_MAX))) + "%";
}

Founding Preview(const engine::PrefStore& prefs, int building_count) {
  Founding f;
  f.diamondsBefore = std::max(0, prefs.GetInt(keys::kDiamondsTotal, keys::kDiamondsTotalDefault));
  const int finished = FinishedBuildings(prefs, building_count);
  f.buildingDiamonds = DiamondsFor(finished);
  // The upgrade milestones of this town add theirs once the town can be traded at all.
  if (f.buildingDiamonds > 0)
    f.milestoneDiamonds =
        milestones::MilestoneDiamonds(prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault),
                                      prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault),
                                      prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault));
  f.diamondsPaid = f.buildingDiamonds + f.milestoneDiamonds;
  f.townsAfter = std::max(0, prefs.GetInt(keys::kTownCount, keys::kTownCountDefault)) + 1;
  return f;
}

Founding Found(engine::PrefStore& prefs, std::span<const std::string> building_names,
               const std::function<void(std::string_view)>& step) {
  const auto told = [&](std::string_view name) {
    if (step) step(name);
  };
  const int count = static_cast<int>(building_names.size());
  const Founding f = Preview(prefs, count);
  // A town that pays nothing (one just founded, before a kill or a second press) is not traded.
  if (f.diamondsPaid <= 0) return {f.diamondsBefore, 0, f.townsAfter - 1};
  const int finished = FinishedBuildings(prefs, count);
  // Nothing of this reaches the file before the flush at the end: every key lands together.
  prefs.SetInt(keys::kTownCount, f.townsAfter);
  prefs.SetInt(
      keys::kEarlierTownsBuildings,
      std::max(0, prefs.GetInt(keys::kEarlierTownsBuildings, keys::kEarlierTownsBuildingsDefault)) +
          finished);
  prefs.SetInt(keys::kBestTown,
               std::max(finished, prefs.GetInt(keys::kBestTown, keys::kBestTownDefault)));
  prefs.SetInt(keys::kFoundingPaid, f.diamondsPaid);
  told("counters");
  Economy::SaveStartingValues(prefs, f.diamondsBefore + f.diamondsPaid);
  // A TIME BONUS the old town left unclaimed goes with it.
  prefs.SetFloat(keys::kLevelReward, keys::kLevelRewardNone);
  told("economy");
  prefs.SetInt(keys::kCurrentDigArea, keys::kCurrentDigAreaDefault);
  prefs.SetInt(keys::kCurrentDigTargets, keys::kCurrentDigTargetsDefault);
  prefs.SetInt(keys::kDiggerManCount, keys::kDiggerManCountDefault);
  prefs.SetFloat(keys::kDiggerManSpeed, keys::kDiggerManSpeedDefault);
  told("dig site");
  prefs.SetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault);
  for (const std::string& name : building_names)
    prefs.SetInt(keys::TotalPartsHaveBuild(name), keys::kTotalPartsHaveBuildDefault);
  told("build site");
  // No offer and no pace carried over: the new town has earned nothing yet.
  prefs.SetFloat(keys::kAwayCoins, keys::kAwayCoinsDefault);
  prefs.SetInt(keys::kAwaySeconds, keys::kAwaySecondsDefault);
  prefs.SetFloat(keys::kAwayPace, 0.0f);
  told("away");
  prefs.Flush();
  told("flushed");
  return f;
}

}  // namespace town
