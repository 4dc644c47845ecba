// Bulldozers and scrolling textures: the passes over an area's points (the first skips point 1,
// a new area is taken up only at the wrap, small areas and odd area numbers stay in range), the
// track scroll and wheel turn, the Space-key boost, the "Target" trigger, and OffSetMoving.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dig_scene.h"
#include "digging/bulldozer_ai.h"
#include "digging/off_set_moving.h"
#include "platform/physics.h"

namespace dig_test {
namespace {

// Compares component by component, so a and b may differ by just under eps on each axis at once; a
// difference of exactly eps fails.
bool Near(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-3f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// What AddDozer built, for the tests to read back. The raw pointers refer to objects created in
// the Scene's engine, so a Dozer must not be used after its Scene is gone. areaMaterial[a] is the
// ground of digAreas[a].
struct Dozer {
  engine::GameObject* object = nullptr;
  BulldozerAI* ai = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  engine::ParticleRenderer* effect = nullptr;
  std::vector<std::shared_ptr<engine::Material>> areaMaterial;
  std::vector<std::shared_ptr<engine::Material>> trackMaterial;
};

// A bulldozer with its own record of `areas` areas, each a ring of `points` points.
Dozer AddDozer(Scene& s, int areas = 3, int points = BulldozerAI::kPoints, int tyres = 6,
               int tracks = 2) {
  Dozer d;
  auto& body = s.e.CreateObject("Bulldozer");
  d.object = &body;
  // Point p of n on a circle of radius 4. Neighbouring centres are 12 apart, which leaves a gap of
  // 4 between rings, so PointAt can't take a point of one area for a point of another.
  auto ring = [](int a, int p, int n) {
    const float angle = 6.2831853f * static_cast<float>(p) / static_cast<float>(n);
    return engine::Vec3{-12.0f + 12.0f * a + 4 * std::cos(angle), 0, 8 + 4 * std::sin(angle)};
  };
  // Starting on point 0 of area 0 means a bulldozer sent there first has no way to go, which the
  // standing-still and trigger tests rely on.
  body.transform().set_position(ring(0, 0, points));
  d.agent = &body.AddComponent<engine::NavMeshAgent>();
  // The component is added before its lists are filled, so a test must not step the engine until
  // AddDozer has returned.
  d.ai = &body.AddComponent<BulldozerAI>();
  auto& dust = s.e.CreateObject("Dozer dust", &body.transform());
  d.effect = &dust.AddComponent<engine::ParticleRenderer>();
  d.ai->diggingEffect = d.effect;
  for (int w = 0; w < tyres; ++w)
    d.ai->tyre.push_back(&s.e.CreateObject("Wheel", &body.transform()).transform());
  for (int t = 0; t < tracks; ++t) {
    auto& track = s.e.CreateObject("Track", &body.transform());
    d.trackMaterial.push_back(engine::Material::Make("track", {0.2f, 0.2f, 0.2f}, "tread"));
    auto& mesh = track.AddComponent<engine::MeshRenderer>();
    mesh.material = d.trackMaterial.back();
    d.ai->rend.push_back(&mesh);
  }
  for (int a = 0; a < areas; ++a) {
    auto& area = s.e.CreateObject("Dozer area " + std::to_string(a));
    d.areaMaterial.push_back(engine::Material::Make("dozer ground", {0.1f * a, 0.4f, 0.1f}));
    area.AddComponent<engine::MeshRenderer>().material = d.areaMaterial.back();
    // Points are added in order, so child index and point index agree; PointAt reports the child
    // index.
    for (int p = 0; p < points; ++p)
      s.e.CreateObject("Point " + std::to_string(p), &area.transform())
          .transform()
          .set_position(ring(a, p, points));
    d.ai->digAreas.push_back(&area.transform());
  }
  return d;
}

// Area and point index of the point nearest to a destination.
std::pair<int, int> PointAt(const Dozer& d, const engine::Vec3& at) {
  // Stays {-1, -1} when there are no points at all. Height is left out of the distance, and on a
  // tie the earlier point wins.
  std::pair<int, int> best{-1, -1};
  float best_d = 1e9f;
  for (size_t a = 0; a < d.ai->digAreas.size(); ++a)
    for (int p = 0; p < d.ai->digAreas[a]->childCount(); ++p) {
      const engine::Vec3 v = d.ai->digAreas[a]->GetChild(p)->position() - at;
      const float flat = v.x * v.x + v.z * v.z;
      if (flat < best_d) best_d = flat, best = {static_cast<int>(a), p};
    }
  return best;
}

// Records every new destination the bulldozer is given, until `count` of them.
std::vector<std::pair<int, int>> Visits(Scene& s, const Dozer& d, size_t count,
                                        const std::function<void(size_t)>& each = {}) {
  std::vector<std::pair<int, int>> seen;
  // No real destination equals this value, so the first one given is recorded too.
  engine::Vec3 last{1e9f, 0, 0};
  // Game-time limit: a bulldozer that gets stuck yields a short list and a failed comparison
  // instead of an endless loop. For 123 visits it is 367.5 s from now.
  const double end = s.now() + 2.5 * static_cast<double>(count) + 60;
  while (seen.size() < count && s.now() < end) {
    s.e.Step();
    if (!(d.agent->destination() == last)) {
      last = d.agent->destination();
      seen.push_back(PointAt(d, last));
      if (each) each(seen.size());
    }
  }
  return seen;
}

Shape SmallDigSite() {
  return {.areas = 3, .targets = 1, .men = 0, .blocks = 0};
}

TEST(BulldozerPasses, FirstPassSkipsPointOneAndANewAreaIsTakenUpAtTheWrap) {
  Scene s(SmallDigSite());
  Dozer d = AddDozer(s);
  // Area 4 of the dig site is the bulldozer's area 1 (the dig site goes round its 3 areas).
  const auto seen = Visits(s, d, 61 + 62, [&](size_t n) {
    // Visit 30 is point 30, in the middle of the first pass, so the change of area has to wait for
    // the remaining points.
    if (n == 30) s.dm->currentDigArea = 4;
  });
  // The first pass has 61 stops, point 0 and then 2 to 61; the second has all 62, now in area 1.
  std::vector<std::pair<int, int>> want = {{0, 0}};
  for (int p = 2; p < 62; ++p) want.push_back({0, p});
  for (int p = 0; p < 62; ++p) want.push_back({1, p});
  EXPECT_EQ(seen, want);
  EXPECT_EQ(d.effect->material, d.areaMaterial[0]) << "the effect keeps its first colour";
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

TEST(BulldozerPasses, SmallAreasAndFewPartsStayInRange) {
  Scene s(SmallDigSite());
  s.e.prefs().SetInt("currentDigArea", 7);  // read by the dig site before the bulldozer starts
  // Two areas of five points, two tyres and one track. Stored area 7 lands on area 1 by either
  // count: 7 % 3 for the dig site, 7 % 2 for the bulldozer.
  Dozer d = AddDozer(s, 2, 5, 2, 1);
  const auto seen = Visits(s, d, 10);
  // Four stops without point 1, then a full pass of five, then the start of a third.
  const std::vector<std::pair<int, int>> want = {{1, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 0},
                                                 {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 0}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(d.effect->material, d.areaMaterial[1]);
  EXPECT_FALSE(s.log->Contains(engine::LogLevel::kError, ""));
}

TEST(BulldozerFrames, TracksFollowTheClockAndWheelsTurnEvenStanding) {
  Scene s(SmallDigSite());
  Dozer d = AddDozer(s);
  // Thirty frames are half a second, and the wheels gain one degree in each, although the agent
  // has not moved.
  for (int frame = 0; frame < 30; ++frame) s.e.Step();
  EXPECT_LT(d.agent->velocity().Length(), 1e-3f) << "still at its first point";
  for (engine::Transform* wheel : d.ai->tyre)
    EXPECT_NEAR(wheel->localEulerAngles().x, 30.0f, 1e-2f);

  s.e.RunFor(10.0 - 0.5);
  ASSERT_FLOAT_EQ(s.e.time().time(), 10.0f);
  for (const auto& m : d.trackMaterial) {
    // The offset follows from the clock alone: 10 s at -0.75 per second.
    EXPECT_FLOAT_EQ(m->GetTextureOffset("_MainTex").x, 0.0f);
    EXPECT_FLOAT_EQ(m->GetTextureOffset("_MainTex").y, -7.5f);
  }
}

struct SpaceCase {
  int frames;
  float from;
  float want;
};

class BulldozerSpace : public testing::TestWithParam<SpaceCase> {};

// Each held frame maps speed v to 2v + 1, so 3.5 becomes 8, 17 and then 35. The last step, with
// the key up, shows that the speed reached is kept, neither raised further nor put back.
TEST_P(BulldozerSpace, EachFrameWithSpaceHeldDoublesTheSpeedPlusOne) {
  Scene s(SmallDigSite());
  Dozer d = AddDozer(s);
  s.e.Step();
  d.agent->speed = GetParam().from;
  s.e.input().SetKey(engine::Key::kSpace, true);
  for (int i = 0; i < GetParam().frames; ++i) s.e.Step();
  s.e.input().SetKey(engine::Key::kSpace, false);
  s.e.Step();
  EXPECT_FLOAT_EQ(d.agent->speed, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Frames, BulldozerSpace,
                         testing::Values(SpaceCase{3, 3.5f, 35.0f}, SpaceCase{1, 3.5f, 8.0f},
                                         SpaceCase{2, 0.0f, 3.0f}, SpaceCase{0, 3.5f, 3.5f}));

struct TriggerCase {
  const char* tag;
  int lines;
};

class BulldozerTrigger : public testing::TestWithParam<TriggerCase> {};

TEST_P(BulldozerTrigger, OnlyATargetColliderIsLogged) {
  Scene s(SmallDigSite());
  Dozer d = AddDozer(s);
  d.object->AddComponent<engine::BoxCollider>().isTrigger = true;
  auto& other = s.e.CreateObject("Visitor");
  other.set_tag(GetParam().tag);
  // Well away from the bulldozer during the first step, so the later move onto it is a fresh
  // entry.
  other.transform().set_position({15, 0, -15});
  other.AddComponent<engine::BoxCollider>();
  s.e.Step();
  const engine::Vec3 at = d.object->transform().position();
  other.transform().set_position(at);
  s.e.RunFor(0.2);
  // The overlap lasts many frames but gives one line, so entering is logged and staying is not.
  // The tag must match in case: "target" gives none.
  EXPECT_EQ(s.log->Count(engine::LogLevel::kInfo, "Triggers"), GetParam().lines);
  EXPECT_TRUE(Near(d.object->transform().position(), at)) << "nothing else happens";
}

INSTANTIATE_TEST_SUITE_P(Tags, BulldozerTrigger,
                         testing::Values(TriggerCase{"Target", 1}, TriggerCase{"Player", 0},
                                         TriggerCase{"target", 0}));

struct AxisCase {
  float axis;
  float want;  // V offset at 10 s
};

class OffSetScroll : public testing::TestWithParam<AxisCase> {};

TEST_P(OffSetScroll, OffsetIsClockTimesRateTimesAxis) {
  engine::Engine e;
  e.set_fixed_step(1.0 / 60);
  auto& belt = e.CreateObject("Belt");
  auto material = engine::Material::Make("belt", {1, 1, 1}, "tread");
  belt.AddComponent<engine::MeshRenderer>().material = material;
  belt.AddComponent<OffSetMoving>();
  e.input().SetAxis("Vertical", 0.8f);
  // Held for 9.5 s to tell a product from a running sum. At -0.25 per second, summing would end
  // near -1.96 for a final axis of 0.5, while clock times axis gives 10 * -0.25 * 0.5 = -1.25.
  // With axis 0 the offset returns to 0.
  e.RunFor(9.5);
  e.input().SetAxis("Vertical", GetParam().axis);  // a change jumps to the new product
  e.RunFor(0.5);
  ASSERT_FLOAT_EQ(e.time().time(), 10.0f);
  EXPECT_FLOAT_EQ(material->GetTextureOffset("_MainTex").x, 0.0f);
  EXPECT_FLOAT_EQ(material->GetTextureOffset("_MainTex").y, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Axes, OffSetScroll,
                         testing::Values(AxisCase{0.5f, -1.25f}, AxisCase{-1.0f, 2.5f},
                                         AxisCase{0.0f, 0.0f}));

}  // namespace
}  // namespace dig_test
