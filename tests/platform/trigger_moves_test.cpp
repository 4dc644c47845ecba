// Tests that a trigger's world shape follows every change that moves it: the object itself, a
// parent or grandparent moved, turned or scaled, a new parent, and the collider's own centre and
// size. Shapes are kept from frame to frame, so each of these must be noticed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/physics.h"

namespace engine {
namespace {

class Counter : public Component {
  ENGINE_COMPONENT(Counter)
 public:
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerExit(Collider&) override { ++exits; }
  int enters = 0, exits = 0;
};

// A goal box (2 m) at the origin and, 10 m away along x, a small sphere on a child of a child.
struct Rig {
  Engine e;
  GameObject* grand = nullptr;
  GameObject* parent = nullptr;
  GameObject* item = nullptr;
  GameObject* other_parent = nullptr;
  BoxCollider* goal_box = nullptr;
  SphereCollider* item_sphere = nullptr;
  Counter* counter = nullptr;

  Rig() {
    GameObject& goal = e.CreateObject("Goal");
    goal_box = &goal.AddComponent<BoxCollider>();
    goal_box->size = {2, 2, 2};
    goal_box->isTrigger = true;
    counter = &goal.AddComponent<Counter>();
    grand = &e.CreateObject("Grand");
    grand->transform().set_position({10, 0, 0});
    parent = &e.CreateObject("Parent", &grand->transform());
    item = &e.CreateObject("Item", &parent->transform());
    item_sphere = &item->AddComponent<SphereCollider>();
    item_sphere->radius = 0.25f;
    other_parent = &e.CreateObject("Elsewhere");
    e.Step();
    e.Step();
  }
};

TEST(TriggerMovesTest, EveryChangeThatMovesAShapeIsSeenAndUndoingItIsSeenToo) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> move;  // brings the item into the goal
  };
  const Case cases[] = {
      {"the item itself",
       [](Rig& r) {
         r.item->transform().set_position({0, 0, 0});
       }},
      {"its parent, by local position",
       [](Rig& r) {
         r.parent->transform().set_localPosition({-10, 0, 0});
       }},
      {"its grandparent",
       [](Rig& r) {
         r.grand->transform().set_position({0, 0, 0});
       }},
      {"its grandparent turned half round about a point 5 m away",
       [](Rig& r) {
         r.grand->transform().set_position({5, 0, 0});
         r.parent->transform().set_localPosition({5, 0, 0});
         r.grand->transform().set_eulerAngles({0, 180, 0});
       }},
      {"its parent turned by RotateBy",
       [](Rig& r) {
         r.item->transform().set_localPosition({0, 0, 10});
         r.e.Step();
         r.parent->transform().RotateBy(Quat::FromEuler({0, -90, 0}));
       }},
      {"its grandparent scaled towards the origin",
       [](Rig& r) {
         r.grand->transform().set_position({0, 0, 0});
         r.parent->transform().set_localPosition({10, 0, 0});
         r.e.Step();
         r.grand->transform().set_localScale({0.01f, 0.01f, 0.01f});
       }},
      {"a new parent",
       [](Rig& r) {
         r.item->transform().SetParent(&r.other_parent->transform(), false);
         r.item->transform().set_localPosition({0, 0, 0});
       }},
      {"the collider's centre",
       [](Rig& r) {
         r.item_sphere->center = {-10, 0, 0};
       }},
      {"the collider's radius", [](Rig& r) { r.item_sphere->radius = 9.5f; }},
      {"the goal's size",
       [](Rig& r) {
         r.goal_box->size = {21, 2, 2};
       }},
      {"wheels turned together",
       [](Rig& r) {
         r.item->transform().set_localPosition({0, 0, 10});
         r.e.Step();
         Transform* const turned[] = {&r.parent->transform(), nullptr};
         for (int i = 0; i < 90; ++i) Transform::RotateEachBy(turned, Quat::FromEuler({0, -1, 0}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    ASSERT_EQ(r.counter->enters, 0);
    c.move(r);
    r.e.Step();
    EXPECT_EQ(r.counter->enters, 1);
    // And back out: the item goes far away by its grandparent.
    r.grand->transform().set_position({1000, 0, 0});
    if (r.item->transform().parent() == &r.other_parent->transform())
      r.other_parent->transform().set_position({1000, 0, 0});
    r.item_sphere->center = {};
    r.item_sphere->radius = 0.25f;
    r.goal_box->size = {2, 2, 2};
    r.e.Step();
    EXPECT_EQ(r.counter->exits, 1);
  }
}

// Shapes that only just touch, at every turn of a long thin box: the quick distance test in
// front of the exact ones never turns a touching pair away.
TEST(TriggerMovesTest, ALongTurnedBoxTouchesAtItsFarCorner) {
  for (int deg = 0; deg < 360; deg += 15) {
    SCOPED_TRACE(deg);
    Engine e;
    GameObject& bar = e.CreateObject("Bar");
    auto& box = bar.AddComponent<BoxCollider>();
    box.size = {20, 0.1f, 0.1f};
    box.isTrigger = true;
    auto& counter = bar.AddComponent<Counter>();
    bar.transform().set_eulerAngles({0, static_cast<float>(deg), 0});
    // A small sphere just inside the bar's far end, wherever the bar points.
    const Vec3 end = bar.transform().TransformPoint({9.99f, 0, 0});
    GameObject& ball = e.CreateObject("Ball");
    ball.AddComponent<SphereCollider>().radius = 0.01f;
    ball.transform().set_position(end);
    e.Step();
    EXPECT_EQ(counter.enters, 1);
  }
}

}  // namespace
}  // namespace engine
