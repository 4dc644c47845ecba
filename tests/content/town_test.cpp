// The town of the play scene: the first street's buildings keep the names their saved progress
// is stored under, every building is its own design on its own plot, and the truck can reach
// each one's parking spot along the streets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "content/buildings.h"
#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/navigation.h"

namespace {

TEST(Town, TheFirstStreetKeepsTheNamesItsProgressIsSavedUnder) {
  const char* const saved[] = {"Building0Hut",        "Building1Cabin",      "Building2Cottage",
                               "Building3TownHouse",  "Building4CornerShop", "Building5Bakery",
                               "Building6Apartments", "Building7PostOffice", "Building8Library",
                               "Building9Hotel",      "Building10Offices",   "Building11Tower"};
  for (int i = 0; i < content::kFirstStreetCount; ++i)
    EXPECT_EQ(content::Design(i).name, saved[i]) << i;
}

// Forty and more, no two alike: the names differ (one saved count each), and so does what a
// player sees of each (its height, footprint, colours and roof).
TEST(Town, EveryBuildingIsItsOwnDesign) {
  ASSERT_GE(content::kBuildingCount, 40);
  std::set<std::string> names;
  std::set<std::tuple<int, float, float, float, float, std::string>> looks;
  int parts = 0;
  for (int i = 0; i < content::kBuildingCount; ++i) {
    const content::BuildingDesign d = content::Design(i);
    names.insert(d.name);
    looks.insert({d.floors, d.width, d.depth, d.wall.r + d.wall.g * 3 + d.wall.b * 9,
                  d.roof.r + d.roof.g * 3 + d.roof.b * 9, d.parts.back().name});
    parts += static_cast<int>(d.parts.size());
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(content::kBuildingCount));
  EXPECT_EQ(looks.size(), static_cast<size_t>(content::kBuildingCount));
  // About three hours at a builder's two seconds a part.
  EXPECT_GT(parts, 4500);
}

// In the real scene: no two plots overlap, each building has a parking spot the truck's way
// reaches, and the build site and the truck list them in the same order.
TEST(Town, EveryPlotStandsApartAndItsParkingIsOnTheStreets) {
  engine::Engine e;
  e.set_fixed_step(1.0 / 60.0);
  content::RegisterScenes(e);
  e.LoadScene("GamePlay");
  e.Step();
  BuildManager* site = e.FindObjectOfType<BuildManager>();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->building.size(), static_cast<size_t>(content::kBuildingCount));
  TruckAI* truck = e.FindObjectOfType<TruckAI>();
  ASSERT_NE(truck, nullptr);
  ASSERT_EQ(truck->siteParking.size(), site->building.size());
  struct Box {
    float x0, x1, z0, z1;
  };
  std::vector<Box> plots;
  for (size_t i = 0; i < site->building.size(); ++i) {
    const content::BuildingDesign d = content::Design(static_cast<int>(i));
    const engine::Vec3 o = site->building[i]->position();
    plots.push_back({o.x - d.width / 2, o.x + d.width / 2, o.z - d.depth / 2, o.z + d.depth / 2});
    EXPECT_EQ(truck->siteParking[i], site->buildingParkingPos[i]);
  }
  for (size_t a = 0; a < plots.size(); ++a)
    for (size_t b = a + 1; b < plots.size(); ++b) {
      const Box &p = plots[a], &q = plots[b];
      const bool apart = p.x1 <= q.x0 || q.x1 <= p.x0 || p.z1 <= q.z0 || q.z1 <= p.z0;
      EXPECT_TRUE(apart) << "plots " << a << " and " << b << " overlap";
    }
  // Each parking spot lies on the walkable streets, and the truck's agent finds a way there.
  auto& nav = e.System<engine::NavigationSystem>();
  ASSERT_TRUE(nav.Rebuild(e));
  auto* agent = truck->gameObject().GetComponent<engine::NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  for (size_t i = 0; i < truck->siteParking.size(); ++i) {
    SCOPED_TRACE(i);
    const engine::Vec3 spot = truck->siteParking[i]->position();
    const engine::Vec3 on = nav.Project(spot);
    EXPECT_NEAR(on.x, spot.x, 0.3f);
    EXPECT_NEAR(on.z, spot.z, 0.3f);
    agent->SetDestination(spot);
    e.Step();
    EXPECT_TRUE(agent->hasPath());
  }
  // The grass between the plots is not: the truck keeps to the streets.
  const engine::Vec3 lawn{-20, 0, 50};
  const engine::Vec3 near = nav.Project(lawn);
  EXPECT_GT(std::abs(near.x - lawn.x) + std::abs(near.z - lawn.z), 5.0f);
}

}  // namespace
