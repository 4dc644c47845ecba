// What an import shows of a save, and which values it refuses as ones play can never make.
#include "progress/save_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "progress/keys.h"

namespace progress {
namespace {

using Entry = engine::PrefStore::Entry;

// Takes the list by value and returns it in key order, so the tables below can be written in
// whatever order reads best.
std::vector<Entry> Sorted(std::vector<Entry> values) {
  std::sort(values.begin(), values.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return values;
}

// A late town: every key in range, the carry within the balance's precision.
std::vector<Entry> LateTown() {
  // At 3.5e9 neighbouring floats lie 256 apart, so a carry of 100 is less than the balance can
  // show. The unknown key with a negative value is there to be accepted: a name without a known
  // range is no reason to refuse a save.
  return Sorted({
      {std::string(keys::kLevelNo), true, 655},
      {std::string(keys::kCoinsTotal), false, 3.5e9},
      {std::string(keys::kCoinsCarry), false, 100},
      {std::string(keys::kCurrentBuilding), true, 9},
      {std::string(keys::kCurrentDigArea), true, 90},  // areas go round: a three-hour town
      {std::string(keys::kDiggerManSpeed), false, 3.5},
      {std::string(keys::kSpeedCoins), false, 1e12},
      {std::string(keys::kAwayClock), true, 63158400},
      {keys::TotalPartsHaveBuild("House"), true, 40},
      {std::string(keys::kStatSeconds), true, 3 * 3600 + 5 * 60 + 9},
      {"someFutureKey", true, -7},
  });
}

TEST(SaveSummary, ShowsTheTownsFigures) {
  const SaveSummary s = Summarise(LateTown());
  EXPECT_EQ(s.buildings, 9);
  // 3.5e9 is a multiple of 256 and so exact as a float, which lets the balance be compared without
  // a tolerance.
  EXPECT_EQ(s.balance, 3.5e9f);
  EXPECT_EQ(s.level, 655);
  // The 11109 seconds are 3 h, 5 min and 9 s; from an hour up the seconds are dropped and the
  // minutes padded to two digits.
  EXPECT_EQ(FormatPlayed(s.played_seconds), "3 h 05 min");
  EXPECT_EQ(FormatPlayed(59), "59 s");
  EXPECT_EQ(FormatPlayed(600), "10 min");
  // The clock counts seconds from the start of 2024 in UTC: 63158400 is 731 days, the 366 of 2024
  // and the 365 of 2025.
  EXPECT_EQ(FormatMoment(s.last_played), "2026-01-01 00:00 UTC");
  EXPECT_EQ(FormatMoment(Summarise({}).last_played), "never");
}

TEST(SaveSummary, ValuesPlayCannotMakeAreRefusedByName) {
  EXPECT_EQ(PlayableProblem(LateTown()), "");
  EXPECT_EQ(PlayableProblem({}), "");
  // Each case spoils one value of a town that is otherwise accepted. 3e38 still fits a float, so
  // it is refused for its size and not for overflowing.
  const struct {
    std::string key;
    bool is_int;
    double number;
  } kCases[] = {
      {std::string(keys::kLevelNo), true, 0},
      {std::string(keys::kSpeedLvl), true, -1},
      {std::string(keys::kCoinsTotal), false, -5},
      {std::string(keys::kCoinsTotal), false, 3e38},
      {std::string(keys::kCurrentDigArea), true, -1},
      {std::string(keys::kDiggerManSpeed), false, 0},
      {std::string(keys::kDiggerManSpeed), false, 5000},
      {std::string(keys::kSpeedCoins), false, 0},
      {std::string(keys::kAwaySeconds), true, -60},
      {std::string(keys::kCoinsCarry), false, 1e9},
      {keys::TotalPartsHaveBuild("House"), true, -1},
      {std::string(keys::kStatSeconds), true, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key + " = " + std::to_string(c.number));
    std::vector<Entry> values = LateTown();
    const auto it =
        std::find_if(values.begin(), values.end(), [&](const Entry& e) { return e.key == c.key; });
    // The old entry goes first so that the key is not in the list twice. Some keys, such as
    // kSpeedLvl, are not in the late town, and erasing end() would be undefined.
    if (it != values.end()) values.erase(it);
    values.push_back({c.key, c.is_int, c.number});
    const std::string why = PlayableProblem(Sorted(values));
    // The quotes are part of the search, so a longer key that merely contains this one does not
    // match.
    EXPECT_NE(why.find("\"" + c.key + "\""), std::string::npos) << why;
    EXPECT_NE(why.find("outside what play can make"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace progress
