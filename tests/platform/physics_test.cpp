// Tests for trigger volumes: box and sphere overlap in world space (scale, offset centre,
// rotation, parents), enter and exit reported once to both objects as a collider passes through,
// and colliders that go away while inside end their pairs silently and are never reached again.
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Records the trigger calls its object receives.
class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
 public:
  struct Call {
    bool enter;
    std::string name, tag;  // of the other collider's object
    float other_x;          // where the other collider's object stood
  };
  void OnTriggerEnter(Collider& other) override {
    Note(true, other);
    if (on_enter) on_enter(other);
  }
  void OnTriggerExit(Collider& other) override { Note(false, other); }
  int Count(bool enter) const {
    int n = 0;
    for (const Call& c : calls) n += c.enter == enter;
    return n;
  }

  std::vector<Call> calls;
  std::function<void(Collider&)> on_enter;

 private:
  void Note(bool enter, Collider& other) {
    const GameObject& o = other.gameObject();
    calls.push_back({enter, o.name(), o.tag(), o.transform().position().x});
  }
};

enum class Kind { kBox, kSphere };

Collider& AddShape(GameObject& o, Kind kind, float extent, bool trigger, Vec3 center = {0, 0, 0}) {
  Collider* c;
  if (kind == Kind::kBox) {
    auto& box = o.AddComponent<BoxCollider>();
    box.size = {extent, extent, extent};
    c = &box;
  } else {
    auto& sphere = o.AddComponent<SphereCollider>();
    sphere.radius = extent;
    c = &sphere;
  }
  c->isTrigger = trigger;
  c->center = center;
  return *c;
}

// A goal volume at the origin and an agent that walks along x through it.
struct Scene {
  Engine e;
  GameObject* goal;
  GameObject* agent;
  Recorder* goal_rec;
  Recorder* agent_rec;

  Scene(Kind goal_kind, float goal_extent, Kind agent_kind, float agent_extent,
        bool agent_trigger = false, bool goal_trigger = true) {
    goal = &e.CreateObject("Goal");
    goal->set_tag("Finish");
    goal_rec = &goal->AddComponent<Recorder>();
    AddShape(*goal, goal_kind, goal_extent, goal_trigger);
    agent = &e.CreateObject("Agent");
    agent->set_tag("Player");
    agent->transform().set_position({-8, 0, 0});
    agent_rec = &agent->AddComponent<Recorder>();
    AddShape(*agent, agent_kind, agent_extent, agent_trigger);
  }
  void MoveTo(float x) {
    agent->transform().set_position({x, 0, 0});
    e.Step();
  }
  // Walks the agent from -8 to 8 in steps of 0.1 (never landing on a round boundary).
  void Walk() {
    for (int i = 0; i <= 160; ++i) MoveTo(-8.05f + 0.1f * static_cast<float>(i));
  }
};

// --- passing through ---

struct PassCase {
  const char* name;
  Kind goal_kind;
  float goal_extent;  // box size or sphere radius
  Vec3 goal_scale;
  Vec3 goal_center;
  Kind agent_kind;
  float agent_extent;
  bool agent_trigger;
  float x_in, x_out;  // agent positions where the overlap begins and ends
};

TEST(TriggerTest, AgentWalkingThroughReportsEnterAndExitOnceToBoth) {
  using enum Kind;
  const PassCase cases[] = {
      {"box goal, sphere agent", kBox, 2, {1, 1, 1}, {}, kSphere, 0.5f, false, -1.5f, 1.5f},
      {"sphere goal, box agent", kSphere, 1, {1, 1, 1}, {}, kBox, 1, false, -1.5f, 1.5f},
      {"box goal, box agent", kBox, 2, {1, 1, 1}, {}, kBox, 1, false, -1.5f, 1.5f},
      {"sphere goal, sphere agent", kSphere, 1, {1, 1, 1}, {}, kSphere, 0.5f, false, -1.5f, 1.5f},
      {"scaled box", kBox, 2, {2, 1, 1}, {}, kSphere, 0.5f, false, -2.5f, 2.5f},
      {"scaled box, centre off", kBox, 2, {2, 1, 1}, {1, 0, 0}, kSphere, 0.5f, false, -0.5f, 4.5f},
      {"sphere scaled on another axis", kSphere, 0.5f, {1, 3, 1}, {}, kSphere, 0.5f, false, -2, 2},
      {"two triggers", kBox, 2, {1, 1, 1}, {}, kSphere, 0.5f, true, -1.5f, 1.5f},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(c.goal_kind, c.goal_extent, c.agent_kind, c.agent_extent, c.agent_trigger);
    s.goal->transform().set_localScale(c.goal_scale);
    s.goal->GetComponent<Collider>()->center = c.goal_center;
    s.Walk();

    ASSERT_EQ(s.goal_rec->calls.size(), 2u);
    ASSERT_EQ(s.agent_rec->calls.size(), 2u);
    const Recorder::Call& in = s.goal_rec->calls[0];
    const Recorder::Call& out = s.goal_rec->calls[1];
    EXPECT_TRUE(in.enter);
    EXPECT_FALSE(out.enter);
    EXPECT_NEAR(in.other_x, c.x_in + 0.05f, 0.051f);    // the first step inside
    EXPECT_NEAR(out.other_x, c.x_out + 0.05f, 0.051f);  // the first step outside
    for (const Recorder::Call& call : s.goal_rec->calls) {
      EXPECT_EQ(call.name, "Agent");
      EXPECT_EQ(call.tag, "Player");
    }
    EXPECT_TRUE(s.agent_rec->calls[0].enter);
    EXPECT_FALSE(s.agent_rec->calls[1].enter);
    for (const Recorder::Call& call : s.agent_rec->calls) {
      EXPECT_EQ(call.name, "Goal");
      EXPECT_EQ(call.tag, "Finish");
    }
  }
}

TEST(TriggerTest, SolidCollidersAloneReportNothing) {
  Scene s(Kind::kBox, 2, Kind::kSphere, 0.5f, false, /*goal_trigger=*/false);
  s.Walk();
  EXPECT_TRUE(s.goal_rec->calls.empty());
  EXPECT_TRUE(s.agent_rec->calls.empty());
}

// --- overlap in world space ---

// One collider of an overlap case, at its object's rotation.
struct Shape {
  Kind kind;
  Vec3 size;  // box size, or radius in x
  Quat rot;
};
Shape BoxShape(Vec3 size, Quat rot = {}) {
  return {Kind::kBox, size, rot};
}
Shape Ball(float radius) {
  return {Kind::kSphere, {radius, 0, 0}, {}};
}

struct OverlapCase {
  const char* name;
  Shape a, b;
  Vec3 pos_b;
  bool overlap;
};

Collider& AddSized(GameObject& o, Kind kind, Vec3 size) {
  if (kind == Kind::kSphere) return AddShape(o, kind, size.x, false);
  auto& box = o.AddComponent<BoxCollider>();
  box.size = size;
  return box;
}

TEST(TriggerTest, OverlapFollowsRotationScaleAndParents) {
  const float s2 = std::sqrt(2.0f), s3 = std::sqrt(3.0f);
  const Quat yaw45 = Quat::FromEuler({0, 45, 0});
  const Quat upright = Quat::FromEuler({0, 0, 90});
  // Turns z onto the diagonal (1, 1, 1) / sqrt 3: a thin slab facing a cube's corner.
  const Quat to_corner = Quat::AxisAngle({-1, 1, 0}, std::acos(1 / s3) / kDegToRad);
  const Vec3 corner_dir = Vec3{1, 1, 1} / s3;
  ASSERT_NEAR((to_corner.Rotate({0, 0, 1}) - corner_dir).Length(), 0, 1e-5);
  const Shape ball = Ball(0.1f);
  const Shape turned_cube = BoxShape({2, 2, 2}, yaw45);
  const Shape cube = BoxShape({2, 2, 2});
  const Shape small_box = BoxShape({1, 1, 1});
  const Shape long_upright = BoxShape({4, 1, 1}, upright);
  const Shape ridge_x = BoxShape({2, 2, 2}, Quat::FromEuler({45, 0, 0}));
  const Shape ridge_z = BoxShape({2, 2, 2}, Quat::FromEuler({0, 0, 45}));
  const Shape slab = BoxShape({20, 20, 0.2f}, to_corner);
  const OverlapCase cases[] = {
      // A cube turned 45 degrees about y is a diamond |x| + |z| <= sqrt 2 seen from above:
      // its corners stick out along x, its sides cut the corners of the unturned square.
      {"turned cube, ball at its corner", turned_cube, ball, {s2 + 0.05f, 0, 0}, true},
      {"turned cube, ball past its corner", turned_cube, ball, {s2 + 0.15f, 0, 0}, false},
      {"turned cube, ball in the cut corner", turned_cube, ball, {0.9f, 0, 0.9f}, false},
      {"turned cube, ball inside", turned_cube, ball, {0.6f, 0, 0.6f}, true},
      {"turned cube, box in the cut corner", turned_cube, small_box, {1.5f, 0, 1.5f}, false},
      {"turned cube, box by its corner", turned_cube, small_box, {1.8f, 0, 0}, true},
      {"long box upright, ball at its top", long_upright, ball, {0, 1.9f, 0}, true},
      {"long box upright, ball at its side", long_upright, ball, {1.9f, 0, 0}, false},
      // Ridge over crossed ridge (tops at sqrt 2 and 2.9 - sqrt 2): only the cross of the two
      // edges separates them.
      {"crossed ridges apart", ridge_x, ridge_z, {0, 2.9f, 0}, false},
      {"crossed ridges touching", ridge_x, ridge_z, {0, 2.7f, 0}, true},
      // A slab facing the cube's corner: only the slab's own face separates them.
      {"slab off the corner", cube, slab, corner_dir * (s3 + 0.15f), false},
      {"slab on the corner", cube, slab, corner_dir * (s3 + 0.05f), true},
      {"balls apart", Ball(1), Ball(1), {2.1f, 0, 0}, false},
      {"balls touching", Ball(1), Ball(1), {1.9f, 0, 0}, true},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject& a = e.CreateObject("A");
    a.transform().set_rotation(c.a.rot);
    Collider& ca = AddSized(a, c.a.kind, c.a.size);
    GameObject& b = e.CreateObject("B");
    b.transform().set_position(c.pos_b);
    b.transform().set_rotation(c.b.rot);
    Collider& cb = AddSized(b, c.b.kind, c.b.size);
    EXPECT_EQ(Overlaps(ca, cb), c.overlap);
    EXPECT_EQ(Overlaps(cb, ca), c.overlap);
  }
}

TEST(TriggerTest, ChildColliderUsesItsWorldPlaceAndScale) {
  Engine e;
  GameObject& site = e.CreateObject("Site");
  site.transform().set_position({10, 0, 0});
  site.transform().set_localScale({3, 3, 3});
  GameObject& pit = e.CreateObject("Pit", &site.transform());
  pit.transform().set_localPosition({1, 0, 0});  // at x = 13 in the world
  auto& volume = pit.AddComponent<SphereCollider>();
  volume.radius = 0.5f;  // 1.5 m in the world
  GameObject& probe = e.CreateObject("Probe");
  auto& point = probe.AddComponent<SphereCollider>();
  point.radius = 0.01f;
  const struct {
    float x;
    bool inside;
  } spots[] = {{14.4f, true}, {14.6f, false}, {11.6f, true}, {11.4f, false}};
  for (const auto& spot : spots) {
    probe.transform().set_position({spot.x, 0, 0});
    EXPECT_EQ(Overlaps(volume, point), spot.inside) << "at x = " << spot.x;
  }
}

// --- colliders that go away ---

struct GoneCase {
  const char* name;
  std::function<void(Scene&)> remove;
  std::function<void(Scene&)> restore;  // empty: gone for good
};

TEST(TriggerTest, ColliderGoingAwayInsideEndsItsPairsSilently) {
  const GoneCase cases[] = {
      {"agent deactivated", [](Scene& s) { s.agent->SetActive(false); },
       [](Scene& s) { s.agent->SetActive(true); }},
      {"agent collider disabled",
       [](Scene& s) { s.agent->GetComponent<Collider>()->set_enabled(false); },
       [](Scene& s) { s.agent->GetComponent<Collider>()->set_enabled(true); }},
      {"goal collider disabled",
       [](Scene& s) { s.goal->GetComponent<Collider>()->set_enabled(false); },
       [](Scene& s) { s.goal->GetComponent<Collider>()->set_enabled(true); }},
      {"goal deactivated", [](Scene& s) { s.goal->SetActive(false); },
       [](Scene& s) { s.goal->SetActive(true); }},
      {"agent destroyed", [](Scene& s) { s.e.Destroy(*s.agent); }, nullptr},
  };
  for (const GoneCase& c : cases) {
    for (int gap : {0, 5}) {  // frames before it comes back
      SCOPED_TRACE(std::string(c.name) + ", back after " + std::to_string(gap) + " frames");
      Scene s(Kind::kBox, 2, Kind::kSphere, 0.5f);
      s.MoveTo(0);
      ASSERT_EQ(s.goal_rec->Count(true), 1);
      auto* triggers = s.e.GetSystem<TriggerSystem>();
      ASSERT_EQ(triggers->colliderCount(), 2u);
      c.remove(s);
      EXPECT_EQ(triggers->colliderCount(), 1u);
      for (int i = 0; i < gap; ++i) s.e.Step();
      EXPECT_EQ(s.goal_rec->Count(false), 0);
      if (!c.restore) {  // a destroyed agent must simply never be reached again
        for (int i = 0; i < 5; ++i) s.e.Step();
        EXPECT_EQ(s.goal_rec->Count(false), 0);
        continue;
      }
      EXPECT_EQ(s.agent_rec->Count(false), 0);
      c.restore(s);  // back while still inside: a new pair begins
      s.e.Step();
      EXPECT_EQ(s.goal_rec->Count(true), 2);
      EXPECT_EQ(s.agent_rec->Count(true), 2);
      s.MoveTo(5);
      EXPECT_EQ(s.goal_rec->Count(false), 1);
      EXPECT_EQ(s.agent_rec->Count(false), 1);
    }
  }
}

TEST(TriggerTest, HandlerThatRemovesTheOtherColliderEndsThePairAtOnce) {
  // A goal volume that takes arriving agents off the field, as the game's goals do; or one that
  // switches the agent's collider off and straight back on, which begins a new pair.
  struct Case {
    const char* name;
    std::function<void(Collider&)> act;
    int enters, exits;  // heard by the agent, and by a component after the goal's handler
  };
  const Case cases[] = {
      {"takes the agent away", [](Collider& other) { other.gameObject().SetActive(false); }, 0, 0},
      {"switches it off and on",
       [](Collider& other) {
         other.set_enabled(false);
         other.set_enabled(true);
       },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(Kind::kBox, 2, Kind::kSphere, 0.5f);
    bool once = true;
    s.goal_rec->on_enter = [&](Collider& other) {
      if (!once) return;
      once = false;
      c.act(other);
    };
    auto& later = s.goal->AddComponent<Recorder>();  // after the handler, on the same object
    s.Walk();
    EXPECT_EQ(s.goal_rec->Count(true), 1 + c.enters);
    EXPECT_EQ(later.Count(true), c.enters);  // never handed a collider that has gone
    EXPECT_EQ(later.Count(false), c.exits);
    EXPECT_EQ(s.agent_rec->Count(true), c.enters);
    EXPECT_EQ(s.agent_rec->Count(false), c.exits);
  }
}

TEST(TriggerTest, HandlerFaultIsContainedAndTheOtherSideStillHears) {
  Scene s(Kind::kBox, 2, Kind::kSphere, 0.5f);
  auto log = std::make_shared<MemoryLogSink>();
  s.e.log().AddSink(log);
  s.goal_rec->on_enter = [](Collider&) { throw ScriptFault("GoalManager is missing"); };
  s.Walk();
  EXPECT_TRUE(log->Contains(LogLevel::kError, "Recorder.OnTriggerEnter"));
  EXPECT_EQ(s.agent_rec->Count(true), 1);
  EXPECT_EQ(s.agent_rec->Count(false), 1);
}

}  // namespace
}  // namespace engine
