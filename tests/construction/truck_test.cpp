// The truck: leaving at once for the first block and 3 s after every later stop, the order of
// the queue (only the stops ahead, up to its cap), picking up work at the 2-second checks, what a
// stop's name decides, the spot chosen at queueing against the building current at arrival, and
// hauling past the last building.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "site_scene.h"

namespace site_test {
namespace {

constexpr double kFrame = 1.0 / 60;

struct Trip {
  double leave = 0;
  std::string to;
  std::optional<double> arrive;
};

// Follows the truck frame by frame: departures (speed set to 15) with the stop they head for,
// arrivals (speed back to 0), and whether a wheel ever turned while the truck stood still.
class TripLog {
 public:
  explicit TripLog(Site& s) : s_(s) {}

  void Watch() {
    const float speed = s_.agent->speed;
    const engine::Quat wheel = s_.tyres[5]->localRotation();
    if (speed == TruckAI::kDriveSpeed && last_speed_ != TruckAI::kDriveSpeed)
      trips.push_back({s_.now(), StopAt(s_.agent->destination()), std::nullopt});
    if (speed == 0 && last_speed_ == TruckAI::kDriveSpeed && !trips.empty())
      trips.back().arrive = s_.now();
    if (speed == 0 && last_speed_ == 0 && !Same(wheel, last_wheel_)) turnedStanding = true;
    last_speed_ = speed;
    last_wheel_ = wheel;
  }
  // Runs until `count` trips have arrived.
  bool RunTrips(size_t count, double limit = 120) {
    return s_.RunUntilTrue(
        [&] {
          Watch();
          return trips.size() >= count && trips[count - 1].arrive.has_value();
        },
        limit);
  }
  std::vector<std::string> Stops() const {
    std::vector<std::string> names;
    for (const Trip& t : trips) names.push_back(t.to);
    return names;
  }

  std::vector<Trip> trips;
  bool turnedStanding = false;

 private:
  static bool Same(const engine::Quat& a, const engine::Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
  // The block or parking spot nearest to a destination.
  std::string StopAt(const engine::Vec3& p) const {
    std::vector<engine::Transform*> stops = s_.dm->diggedBlock;
    for (auto& b : s_.buildings) stops.push_back(b.parking);
    std::string best;
    float best_d = 1e9f;
    for (engine::Transform* t : stops) {
      const engine::Vec3 d = t->position() - p;
      const float flat = d.x * d.x + d.z * d.z;
      if (flat < best_d) best_d = flat, best = t->name();
    }
    return best;
  }

  Site& s_;
  float last_speed_ = 0;
  engine::Quat last_wheel_{};
};

TEST(TruckQueue, FirstBlockLeavesAtOnceAndEveryLaterStopWaitsThreeSeconds) {
  Site s;
  s.e.Step();
  TripLog log(s);
  s.e.RunFor(1.0);
  EXPECT_EQ(s.agent->speed, 0.0f) << "the truck stands still until the first full block";

  const double queued = s.now();
  s.build->AddTarget(&s.block(0));
  EXPECT_EQ(s.agent->speed, TruckAI::kDriveSpeed) << "no wait before the first trip";
  s.build->AddTarget(&s.block(1));  // right after: block, spot, block, spot
  ASSERT_TRUE(log.RunTrips(4));

  EXPECT_EQ(log.Stops(),
            (std::vector<std::string>{"Block 0", "Parking Site 0", "Block 1", "Parking Site 0"}));
  EXPECT_LE(log.trips[0].leave - queued, kFrame);
  for (size_t i = 1; i < log.trips.size(); ++i)
    EXPECT_NEAR(log.trips[i].leave - *log.trips[i - 1].arrive, 3.0, 1.5 * kFrame) << "trip " << i;
  EXPECT_FALSE(log.turnedStanding) << "wheels stand while the truck does";

  s.e.RunFor(3.0);
  EXPECT_FALSE(s.block(0).gameObject().activeSelf()) << "loaded blocks are shrunk away";
  EXPECT_FALSE(s.block(1).gameObject().activeSelf());
  EXPECT_EQ(s.b(0).cubeCount(), 20) << "two unloads of ten cubes";
  EXPECT_EQ(s.b(1).cubeCount(), 0);
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

// A late game fills blocks far faster than the truck hauls them: the queue holds only the stops
// still ahead, and no more than its cap, while every block handed over is counted.
TEST(TruckQueue, KeepsOnlyTheStopsAheadUpToItsCapAndCountsEveryBlock) {
  Site s;
  s.e.Step();
  TripLog log(s);
  s.build->AddTarget(&s.block(0));
  s.build->AddTarget(&s.block(1));
  ASSERT_TRUE(log.RunTrips(2));
  s.e.Step();
  EXPECT_EQ(s.truck->truckTargets.size(), 2u) << "the two stops done are gone";

  const long long blocks = TruckAI::kMaxStopsAhead;  // twice as many stops as the cap holds
  for (long long i = 0; i < blocks; ++i) s.build->AddTarget(&s.block(i % 2));
  EXPECT_EQ(s.truck->truckTargets.size(), TruckAI::kMaxStopsAhead);
  EXPECT_EQ(s.truck->blocksQueued, blocks + 2);
  ASSERT_TRUE(log.RunTrips(6));
  EXPECT_EQ(log.Stops(), (std::vector<std::string>{"Block 0", "Parking Site 0", "Block 1",
                                                   "Parking Site 0", "Block 0", "Parking Site 0"}));
  EXPECT_EQ(s.truck->truckTargets.size(), TruckAI::kMaxStopsAhead - 4) << "four stops done";
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

TEST(TruckQueue, WheelsTurnOneDegreeEachFrameWhileDriving) {
  Site s;
  s.e.Step();
  s.build->AddTarget(&s.block(0));
  for (int frame = 0; frame < 30; ++frame) s.e.Step();
  for (engine::Transform* wheel : s.tyres) EXPECT_NEAR(wheel->localEulerAngles().x, 30.0f, 1e-2f);
}

struct LateCase {
  double queuedAfter;  // seconds after the truck ran out of stops
  double leavesAfter;  // the check that finds the pair, plus 3 s
};

class TruckChecks : public testing::TestWithParam<LateCase> {};

TEST_P(TruckChecks, APairQueuedWhileCheckingLeavesThreeSecondsAfterTheNextCheck) {
  Site s;
  s.e.Step();
  TripLog log(s);
  s.build->AddTarget(&s.block(0));
  ASSERT_TRUE(log.RunTrips(2));
  const double idle_since = *log.trips[1].arrive;

  s.RunUntil(idle_since + GetParam().queuedAfter, [&] { log.Watch(); });
  ASSERT_EQ(log.trips.size(), 2u) << "no trip without work";
  s.build->AddTarget(&s.block(1));
  ASSERT_TRUE(log.RunTrips(3));
  EXPECT_EQ(log.trips[2].to, "Block 1");
  EXPECT_NEAR(log.trips[2].leave - idle_since, GetParam().leavesAfter, 1.5 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(Checks, TruckChecks,
                         testing::Values(LateCase{1.0, 5.0}, LateCase{3.0, 7.0},
                                         LateCase{6.5, 11.0}));

// What the truck does at a stop depends on the words in its name, "Block" first.
struct NameCase {
  const char* blockName;
  const char* spotName;
  bool loaded;  // the dig site shrinks the block away
  int cubes;    // cubes unloaded at the first building
  bool parkedForGood;
};

class TruckStops : public testing::TestWithParam<NameCase> {};

TEST_P(TruckStops, TheNameOfTheStopDecides) {
  const NameCase& c = GetParam();
  Site s;
  s.block(0).gameObject().set_name(c.blockName);
  s.b(0).parking->gameObject().set_name(c.spotName);
  s.e.Step();
  s.build->AddTarget(&s.block(0));
  s.e.RunFor(30);

  EXPECT_EQ(!s.block(0).gameObject().activeSelf(), c.loaded);
  EXPECT_EQ(s.b(0).cubeCount(), c.cubes);
  if (!c.parkedForGood) {
    EXPECT_EQ(s.agent->speed, 0.0f);
    return;
  }
  EXPECT_EQ(s.agent->speed, TruckAI::kParkedSpeed);
  const engine::Vec3 stays = s.truck->transform().position();
  const engine::Quat wheel = s.tyres[0]->localRotation();
  s.build->AddTarget(&s.block(1));
  s.e.RunFor(20);
  EXPECT_TRUE(Near(s.truck->transform().position(), stays, 0.05f)) << "parked for good";
  EXPECT_TRUE(s.block(1).gameObject().activeSelf()) << "later blocks are not fetched";
  const engine::Quat turned = s.tyres[0]->localRotation();
  EXPECT_FALSE(turned.x == wheel.x && turned.w == wheel.w) << "its wheels keep turning";
}

INSTANTIATE_TEST_SUITE_P(Names, TruckStops,
                         testing::Values(NameCase{"Block 0", "Parking Site 0", true, 10, false},
                                         NameCase{"Site Block 0", "Parking Site 0", true, 10,
                                                  false},
                                         NameCase{"Site 0", "Parking Site 0", false, 20, false},
                                         NameCase{"Block 0", "Parking 0", true, 0, true},
                                         NameCase{"block 0", "Parking Site 0", false, 0, true}));

TEST(TruckBuildings, CubesGoToTheBuildingCurrentAtArrival) {
  Site s;
  s.e.Step();
  TripLog log(s);
  s.build->AddTarget(&s.block(0));
  ASSERT_TRUE(log.RunTrips(1));
  s.build->NextBuilding();  // building 0 done while the truck loads
  ASSERT_TRUE(log.RunTrips(2));
  EXPECT_EQ(log.trips[1].to, "Parking Site 0") << "the spot chosen when the block was queued";
  s.e.RunFor(0.1);
  EXPECT_EQ(s.b(0).cubeCount(), 0);
  EXPECT_EQ(s.b(1).cubeCount(), 10);

  s.build->AddTarget(&s.block(1));
  ASSERT_TRUE(log.RunTrips(4));
  EXPECT_EQ(log.trips[3].to, "Parking Site 1");
}

// Past the last building, and from odd stored numbers: the truck still hauls, to a spot that
// exists, and nobody gets cubes.
struct StoredCase {
  int stored;
  const char* spot;
};

class TruckPastTheEnd : public testing::TestWithParam<StoredCase> {};

TEST_P(TruckPastTheEnd, HaulsToAnExistingSpotAndUnloadsNothing) {
  Site s;
  s.e.prefs().SetInt("_currentBuilding", GetParam().stored);
  s.e.Step();
  TripLog log(s);
  s.build->AddTarget(&s.block(0));
  ASSERT_TRUE(log.RunTrips(2));
  s.e.RunFor(3.0);
  EXPECT_EQ(log.Stops(), (std::vector<std::string>{"Block 0", GetParam().spot}));
  EXPECT_FALSE(s.block(0).gameObject().activeSelf());
  EXPECT_EQ(s.b(0).cubeCount(), 0);
  EXPECT_EQ(s.b(1).cubeCount(), 0);
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

INSTANTIATE_TEST_SUITE_P(Stored, TruckPastTheEnd,
                         testing::Values(StoredCase{2, "Parking Site 1"},
                                         StoredCase{INT_MAX, "Parking Site 1"},
                                         StoredCase{-4, "Parking Site 0"}));

}  // namespace
}  // namespace site_test
