// A balance run that founds towns: the founder bot founds its first town between 30 and 60
// minutes of game time, the table gains the diamonds, towns and milestones columns and the
// chart their panel; the same hour played by greedy, which never founds one, has neither.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/simulate.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string field;
  while (std::getline(s, field, ',')) out.push_back(field);
  return out;
}

TEST(FounderRun, FoundsTheFirstTownInItsFirstHourAndTheTableAndChartShowIt) {
  test_support::TempFolder dir("founder-run");
  const fs::path csv = dir.path() / "f.csv", svg = dir.path() / "f.svg";
  ASSERT_EQ(app::Simulate({"--hours", "1", "--bot", "founder", "--csv", csv.string(), "--plot",
                           svg.string()}),
            0);
  std::istringstream lines(ReadFile(csv));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const auto header = Split(line);
  ASSERT_GE(header.size(), 3u);
  EXPECT_EQ(header[header.size() - 3], "diamonds");
  EXPECT_EQ(header[header.size() - 2], "towns");
  EXPECT_EQ(header[header.size() - 1], "milestones");
  int first_town_minute = -1, diamonds_then = 0;
  while (std::getline(lines, line)) {
    const auto f = Split(line);
    ASSERT_EQ(f.size(), header.size()) << line;
    const int towns = std::stoi(f[f.size() - 2]);
    if (towns > 0 && first_town_minute < 0) {
      first_town_minute = std::stoi(f[0]);
      diamonds_then = std::stoi(f[f.size() - 3]);
      // The new town starts from its first building and its first level.
      EXPECT_LE(std::stoi(f[15]), 1) << line;
      EXPECT_LE(std::stoi(f[5]), 2) << line;
    }
  }
  EXPECT_GE(first_town_minute, 30);
  EXPECT_LE(first_town_minute, 60);
  EXPECT_GT(diamonds_then, 0);
  const std::string chart = ReadFile(svg);
  EXPECT_NE(chart.find("<g class=\"panel\" id=\"towns\">"), std::string::npos);
  EXPECT_NE(chart.find("new town founded"), std::string::npos);
  EXPECT_NE(chart.find("first new town: 0:"), std::string::npos);

  // Greedy over the same hour founds none: the table and chart as they have always been.
  const fs::path gcsv = dir.path() / "g.csv", gsvg = dir.path() / "g.svg";
  ASSERT_EQ(app::Simulate({"--hours", "1", "--csv", gcsv.string(), "--plot", gsvg.string()}), 0);
  std::istringstream glines(ReadFile(gcsv));
  ASSERT_TRUE(std::getline(glines, line));
  EXPECT_EQ(line,
            "minute,seconds,balance,income_per_minute,rate_per_stroke,level,speed_level,"
            "speed_price,digger_level,digger_price,earning_level,earning_price,digger_men,"
            "blocks_dug,parts_built,buildings_finished");
  const std::string gchart = ReadFile(gsvg);
  EXPECT_EQ(gchart.find("id=\"towns\""), std::string::npos);
  EXPECT_EQ(gchart.find("new town"), std::string::npos);
}

}  // namespace
