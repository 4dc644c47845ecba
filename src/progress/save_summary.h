// What a player is shown of a save before it replaces another (an import, a restored backup):
// its town in a few figures, and whether its values are ones play can make at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "platform/save_transfer.h"

namespace progress {

struct SaveSummary {
  int buildings = 0;  // finished buildings
  float balance = 0;
  int diamonds = 0;
  int towns = 0;  // towns founded before this one
  int level = 1;
  int played_seconds = 0;
  std::int64_t last_played = 0;  // Unix seconds the dig site was last seen; 0 when never
};

SaveSummary Summarise(const std::vector<engine::PrefStore::Entry>& values);

// Why the values hold one play can never make (a level below 1, a negative or endless balance,
// a count below zero, a price that is no positive number...), naming the key; empty when
// every known key is in range. Keys the game does not know pass as they are.
std::string PlayableProblem(const std::vector<engine::PrefStore::Entry>& values);

// One line of the comparison a player decides on: what is compared, this device's, the other's.
struct ComparisonRow {
  std::string what;
  std::string here;
  std::string there;
};
// This device's town beside another's (a code's, a backup's), line by line, as both the command
// line and the game's screen show them; `here` is the save as it stands now.
std::vector<ComparisonRow> Compare(const engine::SaveImage& here, const engine::SaveImage& there);

// A balance as "$ 1234.50".
std::string FormatBalance(float coins);

// Seconds of play as "3 h 05 min", "12 min", "40 s".
std::string FormatPlayed(int seconds);
// Unix seconds as "2027-01-03 08:40 UTC", or "never" for 0.
std::string FormatMoment(std::int64_t unix_seconds);

}  // namespace progress
