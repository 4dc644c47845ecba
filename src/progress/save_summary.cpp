// A save's summary and its playable range (see save_summary.h).
#include "progress/save_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string_view>

#include "platform/number_format.h"
#include "progress/keys.h"

namespace progress {
namespace {

// A binary search, so the entries must stand in ascending key order; out of order, a key that is
// present can be missed. The pointer leads into the caller's vector and is good only while that
// vector is unchanged; null means the key is absent.
const engine::PrefStore::Entry* Find(const std::vector<engine::PrefStore::Entry>& values,
                                     std::string_view key) {
  const auto it = std::lower_bound(
      values.begin(), values.end(), key,
      [](const engine::PrefStore::Entry& e, std::string_view k) { return e.key < k; });
  return it != values.end() && it->key == key ? &*it : nullptr;
}

// The fallback stands in only for an absent key. A stored 0 comes back as 0.
double Number(const std::vector<engine::PrefStore::Entry>& values, std::string_view key,
              double fallback) {
  const auto* e = Find(values, key);
  return e != nullptr ? e->number : fallback;
}

// The bounds of one key: far beyond anything play reaches, short of what breaks it.
struct Range {
  std::string_view key;
  double low, high;
  bool above_low;  // low itself is out (a price of 0)
};

constexpr double kHuge = 1e30;           // coins, prices: past any play, short of a float's end
constexpr double kManyLevels = 1e6;      // purchases of one kind, dig areas, buildings
constexpr double kTenYears = 315360000;  // seconds, as --away allows
// Checked from top to bottom, so the first key out of range is the one the player is told of. The
// upper end is itself allowed, the lower end only where above_low is false: a level of 1 passes, a
// price of 0 does not.
constexpr Range kRanges[] = {
    // The dig areas and their targets go round again; the count keeps growing.
    {keys::kCurrentDigArea, 0, kManyLevels, false},
    {keys::kCurrentDigTargets, 0, kManyLevels, false},
    {keys::kDiggerManCount, 0, kManyLevels, false},
    {keys::kDiggerManSpeed, 0, keys::kDiggerManSpeedMax, true},
    {keys::kLevelNo, 1, kManyLevels, false},
    {keys::kCoinsTotal, 0, kHuge, false},
    {keys::kDiamondsTotal, 0, 1e9, false},
    {keys::kSpeedCoins, 0, kHuge, true},
    {keys::kDiggerWorkerCoins, 0, kHuge, true},
    {keys::kEarningCoins, 0, kHuge, true},
    {keys::kRateOfCurrentWorkDoing, 0, kHuge, true},
    {keys::kSpeedLvl, 1, kManyLevels, false},
    {keys::kDiggerLvl, 1, kManyLevels, false},
    {keys::kEarningLvl, 1, kManyLevels, false},
    {keys::kTimeToCompleteLevel, 0, kHuge, true},
    {keys::kAwayCoins, 0, kHuge, false},
    {keys::kAwaySeconds, 0, kTenYears, false},
    {keys::kAwayPace, 0, kHuge, false},
    {keys::kCurrentBuilding, 0, kManyLevels, false},
    {keys::kStatSeconds, 0, 2147483647, false},
};

}  // namespace

// Fractions are cut off by the casts to int, not rounded. An absent key gives its fallback, so an
// empty save still yields a full summary.
SaveSummary Summarise(const std::vector<engine::PrefStore::Entry>& values) {
  SaveSummary s;
  s.buildings = static_cast<int>(Number(values, keys::kCurrentBuilding, 0));
  s.balance = static_cast<float>(Number(values, keys::kCoinsTotal, 0));
  s.diamonds = static_cast<int>(Number(values, keys::kDiamondsTotal, 0));
  s.towns = static_cast<int>(Number(values, keys::kTownCount, keys::kTownCountDefault));
  s.level = static_cast<int>(Number(values, keys::kLevelNo, keys::kLevelNoDefault));
  s.played_seconds = static_cast<int>(Number(values, keys::kStatSeconds, 0));
  // The later of the two clock values counts. They are kept relative to kAwayClockEpoch, so the
  // epoch is added only to a positive value; otherwise a save never played would show the epoch's
  // own date instead of "never".
  const double clock =
      std::max(Number(values, keys::kAwayClock, 0), Number(values, keys::kAwayClockHigh, 0));
  s.last_played = clock > 0 ? keys::kAwayClockEpoch + static_cast<std::int64_t>(clock) : 0;
  return s;
}

std::string FormatBalance(float coins) {
  return "$ " + engine::FormatFixed(coins, 2);
}

// Both sides go through the same summary and formatting, so equal values read the same. This
// device's save is the live one, so its "made" is "now" and here.made_at is not read.
std::vector<ComparisonRow> Compare(const engine::SaveImage& here, const engine::SaveImage& there) {
  const SaveSummary a = Summarise(here.values);
  const SaveSummary b = Summarise(there.values);
  auto n = [](int v) { return std::to_string(v); };
  return {
      {"buildings", n(a.buildings), n(b.buildings)},
      {"balance", FormatBalance(a.balance), FormatBalance(b.balance)},
      {"diamonds", n(a.diamonds), n(b.diamonds)},
      {"towns founded", n(a.towns), n(b.towns)},
      {"level", n(a.level), n(b.level)},
      {"time played", FormatPlayed(a.played_seconds), FormatPlayed(b.played_seconds)},
      {"last played", FormatMoment(a.last_played), FormatMoment(b.last_played)},
      {"made", "now", FormatMoment(there.made_at)},
      {"game version", here.game_version.empty() ? "unknown" : here.game_version,
       there.game_version.empty() ? "unknown" : there.game_version},
  };
}

// Three checks in turn: the table of ranges, the part counts of the buildings, then the coin
// carry. The first failure ends the search.
std::string PlayableProblem(const std::vector<engine::PrefStore::Entry>& values) {
  for (const Range& r : kRanges) {
    const auto* e = Find(values, r.key);
    if (e == nullptr) continue;
    // A NaN fails these comparisons and so counts as out of range.
    const bool in = (r.above_low ? e->number > r.low : e->number >= r.low) && e->number <= r.high;
    if (!in) {
      return "the value " + engine::FormatGeneral(static_cast<float>(e->number)) + " of \"" +
             e->key + "\" is outside what play can make";
    }
  }
  // These keys carry a building's name after the prefix, so they are matched by prefix instead of
  // being listed in the table. The negated test refuses NaN too.
  for (const auto& e : values) {
    if (e.key.starts_with(keys::kTotalPartsHaveBuildPrefix) && !(e.number >= 0 && e.number <= 1e6))
      return "the value " + engine::FormatGeneral(static_cast<float>(e.number)) + " of \"" + e.key +
             "\" is outside what play can make";
  }
  // The carry is less than the balance's precision; more would be coins nobody paid.
  const float balance = static_cast<float>(Number(values, keys::kCoinsTotal, 0));
  const float carry = static_cast<float>(Number(values, keys::kCoinsCarry, 0));
  // The gap from the balance to the next larger float. At 1000000000 floats lie 64 apart, so a
  // carry up to 64 passes; at 100 the gap is far below 1 and the limit of 1 applies. The table has
  // already refused a balance that is NaN or infinite, so the gap is a finite number here.
  const float step = std::nextafter(std::fabs(balance), INFINITY) - std::fabs(balance);
  if (!(std::fabs(carry) <= std::max(step, 1.0f))) {
    return "the value " + engine::FormatGeneral(carry) + " of \"" + std::string(keys::kCoinsCarry) +
           "\" is outside what play can make";
  }
  return {};
}

// Units left over are dropped, not rounded: 119 gives "1 min", and 11100 is 185 minutes, hence "3
// h 05 min". A negative time shows as "0 s".
std::string FormatPlayed(int seconds) {
  if (seconds < 60) return std::to_string(std::max(seconds, 0)) + " s";
  const int minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d h %02d min", minutes / 60, minutes % 60);
  return buf;
}

std::string FormatMoment(std::int64_t unix_seconds) {
  if (unix_seconds <= 0) return "never";
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // UTC keeps the text free of the device's time zone. The call gives null when the year does not
  // fit its field.
  if (gmtime_r(&t, &tm) == nullptr) return "unknown";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
  return buf;
}

}  // namespace progress
