// Balance runs: `digsite simulate` plays the play scene headless as fast as the machine allows
// with a bot, and writes what the economy did over time as a CSV table (one row per game
// minute) and an SVG chart, so that a designer can see when each upgrade is bought, how long a
// level takes to pay for the next one and how long each building takes.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"

namespace app {

// One row of the table: the state at the end of a game minute (and at the start).
struct BalanceSample {
  double seconds = 0;      // game time
  double day_seconds = 0;  // time of the day: game time and the absences before it
  double away = 0;         // earnings while away collected since the row before
  double balance = 0;      // coins held
  double income = 0;       // coins paid for work during the minute before
  double rate = 0;         // coins paid per dig stroke
  int level = 0;           // level number
  int speed_lvl = 0;       // upgrade levels and the prices of their next steps
  double speed_price = 0;
  int digger_lvl = 0;
  double digger_price = 0;
  int earning_lvl = 0;
  double earning_price = 0;
  int diggers = 0;      // digger men at work
  long blocks_dug = 0;  // full blocks handed to the truck since the run began
  int parts_built = 0;  // parts in place, over every building
  int buildings_finished = 0;
  int diamonds = 0;    // held
  int towns = 0;       // new towns founded since the first
  int milestones = 0;  // upgrade milestones passed in this town
};

enum class Upgrade { kSpeed, kDigger, kEarning };

// Something that happened at a known game time.
struct BalanceEvent {
  // kAway: earnings while away collected (price: the coins). kTown: a new town founded (value:
  // towns founded so far, price: the diamonds it paid).
  enum class Kind { kPurchase, kLevel, kBuilding, kAway, kTown } kind = Kind::kPurchase;
  double seconds = 0;
  Upgrade upgrade = Upgrade::kSpeed;  // purchases
  int value = 0;                      // new upgrade level, level number or buildings finished
  double price = 0;                   // purchases: what was paid
  double day_seconds = 0;             // time of the day
};

struct BalanceRun {
  double hours = 0;
  BotMode bot = BotMode::kGreedy;
  std::vector<BalanceSample> samples;
  std::vector<BalanceEvent> events;
  // Sessions (0: one session without a break) and the absences between them, in time of day.
  double session_play_seconds = 0;
  double session_away_seconds = 0;
  std::vector<std::pair<double, double>> absences;
};

// What a designer asks first, in game seconds; negative when it did not happen in the run.
struct BalanceSummary {
  double first_speed = -1;
  double first_digger = -1;
  double first_earning = -1;
  double level_10 = -1;
  double first_building = -1;
  double first_town = -1;
  int towns = 0;  // founded during the run
};
// Whether the run founded a town or held diamonds: only then do the table and the chart show
// them, so that a run without towns writes what it always has.
bool HasTowns(const BalanceRun& run);
BalanceSummary Summarize(const BalanceRun& run);

// "1:05:09" for game seconds; "-" for what never happened.
std::string GameClock(double seconds);
// The line a designer reads first: when each upgrade was first bought, level 10, the first
// building.
std::string SummaryLine(const BalanceSummary& s);

void WriteBalanceCsv(const BalanceRun& run, std::ostream& out);
// The chart (balance_chart.cpp).
void WriteBalanceSvg(const BalanceRun& run, std::ostream& out);

// The balance run itself; returns the process exit code.
int Simulate(const SimulateOptions& options);
// The arguments after "simulate", read and then run (2: bad arguments).
int Simulate(const std::vector<std::string>& args);

}  // namespace app
