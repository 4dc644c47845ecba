// Statistics, achievements and upgrade milestones.
#include "progress/milestones.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/away_earnings.h"
#include "progress/keys.h"
#include "progress/town.h"

namespace milestones {

// Stored counts below 0 are raised to 0, while the four levels pass through as stored, 1 when
// their key is missing. hourAwayCollected stays false here because no key holds it;
// Milestones::Read fills it in from its own flag.
Stats ReadStats(const engine::PrefStore& prefs, int building_count) {
  Stats s;
  const int finished = town::FinishedBuildings(prefs, building_count);
  // The sum is widened to long long before the addition, so a stored count near the int limit plus
  // this town's buildings cannot overflow.
  s.buildings =
      static_cast<long long>(std::max(
          0, prefs.GetInt(keys::kEarlierTownsBuildings, keys::kEarlierTownsBuildingsDefault))) +
      finished;
  s.blocks = std::max(0, prefs.GetInt(keys::kStatBlocks, keys::kStatBlocksDefault));
  const float coins = prefs.GetFloat(keys::kStatCoins, keys::kStatCoinsDefault);
  // NaN, infinity and negative totals all read as 0, so the coin tests compare against a real
  // number.
  s.coins = std::isfinite(coins) && coins > 0 ? coins : 0;
  s.seconds = std::max(0, prefs.GetInt(keys::kStatSeconds, keys::kStatSecondsDefault));
  s.towns = std::max(0, prefs.GetInt(keys::kTownCount, keys::kTownCountDefault));
  // The town being played counts at once, even while the store still holds a smaller best: 20
  // stored and 23 finished gives 23.
  s.bestTown = std::max(finished, prefs.GetInt(keys::kBestTown, keys::kBestTownDefault));
  s.diamonds = std::max(0, prefs.GetInt(keys::kDiamondsTotal, keys::kDiamondsTotalDefault));
  s.level = prefs.GetInt(keys::kLevelNo, keys::kLevelNoDefault);
  s.speedLvl = prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault);
  s.diggerLvl = prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault);
  s.earningLvl = prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault);
  return s;
}

namespace {

// Each achievement's test: a statistic at least a given size.
template <long long N>
bool Buildings(const Stats& s) {
  return s.buildings >= N;
}
template <long long N>
bool Blocks(const Stats& s) {
  return s.blocks >= N;
}
template <long long N>
bool Coins(const Stats& s) {
  return s.coins >= static_cast<double>(N);
}
template <int N>
bool Towns(const Stats& s) {
  return s.towns >= N;
}
template <int N>
bool Diamonds(const Stats& s) {
  return s.diamonds >= N;
}
template <long long N>
bool Seconds(const Stats& s) {
  return s.seconds >= N;
}
template <int N>
bool Level(const Stats& s) {
  return s.level >= N;
}
template <int N>
bool Speed(const Stats& s) {
  return s.speedLvl >= N;
}
template <int N>
bool Digger(const Stats& s) {
  return s.diggerLvl >= N;
}
template <int N>
bool Earning(const Stats& s) {
  return s.earningLvl >= N;
}
template <int N>
bool BestTown(const Stats& s) {
  return s.bestTown >= N;
}
// Unlike the other tests this one reads a passing event, true just for the look that follows a
// collection of an hour or more.
bool HourAway(const Stats& s) {
  return s.hourAwayCollected;
}

// Each row's id completes the stored key, so "building1" is kept as "_achievement.building1", and
// changing an id would make a reached achievement count as new. Rows reached in the same look are
// told in table order. The template argument is the threshold, which lets a plain function pointer
// carry it.
constexpr Achievement kAchievements[] = {
    {"building1", "First building", Buildings<1>},
    {"building5", "5 buildings", Buildings<5>},
    {"building10", "A street of 10", Buildings<10>},
    {"building25", "25 buildings", Buildings<25>},
    {"building50", "50 buildings", Buildings<50>},
    {"building100", "100 buildings", Buildings<100>},
    {"building250", "250 buildings", Buildings<250>},
    {"building500", "500 buildings", Buildings<500>},
    {"town18", "A town worth trading", BestTown<town::kFoundingBuildings>},
    {"town30", "30 in one town", BestTown<30>},
    {"town42", "A whole town of 42", BestTown<42>},
    {"blocks10", "10 blocks dug", Blocks<10>},
    {"blocks100", "100 blocks dug", Blocks<100>},
    {"blocks500", "500 blocks dug", Blocks<500>},
    {"blocks1000", "1,000 blocks dug", Blocks<1000>},
    {"blocks5000", "5,000 blocks dug", Blocks<5000>},
    {"blocks20000", "20,000 blocks dug", Blocks<20000>},
    {"coins100", "100 coins earned", Coins<100>},
    {"coins1k", "1,000 coins earned", Coins<1000>},
    {"coins10k", "10,000 coins earned", Coins<10000>},
    {"coins100k", "100,000 coins earned", Coins<100000>},
    {"coins1m", "A million coins", Coins<1000000>},
    {"coins10m", "10 million coins", Coins<10000000>},
    {"newtown1", "First new town", Towns<1>},
    {"newtown3", "3 new towns", Towns<3>},
    {"newtown5", "5 new towns", Towns<5>},
    {"newtown10", "10 new towns", Towns<10>},
    {"newtown25", "25 new towns", Towns<25>},
    {"diamonds10", "10 diamonds", Diamonds<10>},
    {"diamonds50", "50 diamonds", Diamonds<50>},
    {"diamonds100", "100 diamonds", Diamonds<100>},
    {"diamonds250", "250 diamonds", Diamonds<250>},
    {"speed10", "Speed level 10", Speed<10>},
    {"speed25", "Speed level 25", Speed<25>},
    {"digger10", "Digger level 10", Digger<10>},
    {"earning10", "Earning level 10", Earning<10>},
    {"level10", "Level No. 10", Level<10>},
    {"level100", "Level No. 100", Level<100>},
    {"played10m", "10 minutes of play", Seconds<600>},
    {"played1h", "An hour of play", Seconds<3600>},
    {"played5h", "5 hours of play", Seconds<18000>},
    {"played24h", "A day of play", Seconds<86400>},
    {"away1h", "An hour away collected", HourAway},
};

}  // namespace

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const Achievement> Achievements() {
  return kAchievements;
}

bool Reached(const engine::PrefStore& prefs, const Achievement& a) {
  return prefs.GetInt(keys::Achievement(a.id), 0) == 1;
}

// Each comparison adds 0 or 1, and a level equal to a milestone has passed it: level 30 passes 10
// and 25 and gives 2.
int MilestonesPassed(int level) {
  int n = 0;
  for (int m : kUpgradeMilestones) n += level >= m;
  return n;
}

// The first milestone above the level is returned, which relies on kUpgradeMilestones being in
// ascending order. Level 25 gives 50, and level 100 or more gives 0.
int NextMilestone(int level) {
  for (int m : kUpgradeMilestones)
    if (level < m) return m;
  return 0;
}

// Levels 30, 10 and 9 give 2 + 1 + 0 = 3 diamonds.
int MilestoneDiamonds(int speed_lvl, int digger_lvl, int earning_lvl) {
  return MilestonesPassed(speed_lvl) + MilestonesPassed(digger_lvl) + MilestonesPassed(earning_lvl);
}

}  // namespace milestones

void Milestones::Awake() {
  Instance.Set(*this);
}

void Milestones::Start() {
  // Milestones passed before this start were told then.
  const engine::PrefStore& prefs = engine().prefs();
  // These levels are the baseline Look compares with; left at 0, every milestone already passed
  // would be announced again at each start.
  speed_ = prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault);
  digger_ = prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault);
  earning_ = prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault);
  next_look_ = engine().time().timeExact() + 1;
}

milestones::Stats Milestones::Read() const {
  milestones::Stats s = milestones::ReadStats(engine().prefs(), buildingCount);
  s.hourAwayCollected = hour_away_;
  return s;
}

void Milestones::BlockDug() {
  engine::PrefStore& prefs = engine().prefs();
  const int blocks = prefs.GetInt(keys::kStatBlocks, keys::kStatBlocksDefault);
  // The count stops at INT32_MAX, where one more would overflow.
  if (blocks >= 0 && blocks < INT32_MAX) prefs.SetInt(keys::kStatBlocks, blocks + 1);
}

void Milestones::CoinsEarned(float coins) {
  // Written as a negated test so that NaN, which fails every comparison, is turned away along with
  // zero and negative amounts.
  if (!(std::isfinite(coins) && coins > 0)) return;
  engine::PrefStore& prefs = engine().prefs();
  const float before = prefs.GetFloat(keys::kStatCoins, keys::kStatCoinsDefault);
  const float after = (std::isfinite(before) && before > 0 ? before : 0) + coins;
  // A sum that overflows to infinity is not stored, so the previous total stays.
  if (std::isfinite(after)) prefs.SetFloat(keys::kStatCoins, after);
}

void Milestones::AwayCollected(long long seconds) {
  // Only the flag is set here; the next Look tests it and clears it.
  if (seconds >= 3600) hour_away_ = true;
}

void Milestones::Update() {
  // An offer of earnings while away that went away was collected (a press between frames).
  if (const AwayEarnings* away = AwayEarnings::Instance.get(engine())) {
    const long long offered = away->offeredSeconds();
    // The offer dropping from above 0 to 0 between two frames marks the collection. The amounts
    // must come from the previous frame, as the current ones are already gone: 5400 seconds then
    // and 0 now sets the hour flag and counts the remembered coins.
    if (offered == 0 && offered_seconds_ > 0) {
      AwayCollected(offered_seconds_);
      CoinsEarned(offered_coins_);
    }
    // Remembered after the comparison; doing it earlier would hide the drop.
    offered_seconds_ = offered;
    offered_coins_ = away->offeredCoins();
  }
  // Time played: game time, so a paused game counts none.
  seconds_carry_ += engine().time().deltaTime();
  // Whole seconds go to the store and the fraction stays for later frames: a carry of 1.1 stores 1
  // and keeps 0.1.
  if (seconds_carry_ >= 1) {
    const int whole = static_cast<int>(seconds_carry_);
    seconds_carry_ -= whole;
    engine::PrefStore& prefs = engine().prefs();
    const int played = std::max(0, prefs.GetInt(keys::kStatSeconds, keys::kStatSecondsDefault));
    // The limit is tested by subtraction, since played + whole could itself overflow.
    if (played <= INT32_MAX - whole) prefs.SetInt(keys::kStatSeconds, played + whole);
  }
  if (engine().time().timeExact() < next_look_) return;
  next_look_ = engine().time().timeExact() + 1;
  Look();
}

void Milestones::Look() {
  engine::PrefStore& prefs = engine().prefs();
  // One snapshot serves the whole look, so all tests judge the same moment.
  const milestones::Stats s = Read();
  // Upgrade milestones: a diamond for the next town each.
  struct Upgrade {
    const char* name;
    int now;
    // A reference, so that setting it in the loop updates the member even though the loop works on
    // copies of Upgrade.
    int& seen;
  };
  for (Upgrade u : {Upgrade{"SPEED", s.speedLvl, speed_}, Upgrade{"DIGGER", s.diggerLvl, digger_},
                    Upgrade{"EARNING", s.earningLvl, earning_}}) {
    // Every milestone crossed since the last look is told separately: a jump from level 9 to 26
    // announces 10 and 25.
    for (int m : milestones::kUpgradeMilestones)
      if (u.seen < m && u.now >= m)
        reached.Emit(std::string(u.name) + " level " + engine::FormatInt(m) +
                     ": +1 diamond for the next town");
    // This follows the level downwards too, so after levels drop the same milestones can be told
    // again.
    u.seen = u.now;
  }
  for (const milestones::Achievement& a : milestones::Achievements()) {
    // A stored achievement is skipped before its test runs, so it stays reached when its statistic
    // later falls, as when diamonds are spent.
    if (milestones::Reached(prefs, a) || !a.reached(s)) continue;
    // Stored at once: a kill after this look never tells it again.
    prefs.SetInt(keys::Achievement(a.id), 1);
    reached.Emit("Achievement: " + std::string(a.title));
  }
  // Cleared only after Read has copied it into the snapshot; clearing it sooner would keep
  // "away1h" from being reached.
  hour_away_ = false;
}
