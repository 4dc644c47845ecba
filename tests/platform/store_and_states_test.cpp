// Tests for what the store and the animators remember between calls to save work: the store's
// recent keys never give one key's value for another (same text from another place, other text
// from the same place, after the values are emptied), and an animator that found no transition
// finds one as soon as a parameter, its state or its controller changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {
namespace {

TEST(StoreRecentKeysTest, AKeyReadsItsOwnValueFromWhereverItsTextLives) {
  Log log;
  PrefStore store(log);
  store.SetInt("alpha", 1);
  store.SetInt("bravo", 2);
  store.SetFloat("speed", 1.5f);
  // One buffer holding one key's text, then another's: the same place, other keys.
  std::string buffer = "alpha";
  EXPECT_EQ(store.GetInt(buffer, -1), 1);
  buffer.replace(0, 5, "bravo");
  EXPECT_EQ(store.GetInt(buffer, -1), 2);
  buffer.replace(0, 5, "gamma");
  EXPECT_EQ(store.GetInt(buffer, -1), -1);
  EXPECT_FALSE(store.HasKey(buffer));
  // A key that is a prefix of the text in the same place.
  buffer = "alphabet";
  EXPECT_EQ(store.GetInt(std::string_view(buffer).substr(0, 5), -1), 1);
  EXPECT_EQ(store.GetInt(buffer, -1), -1);
  // The same texts from other places.
  const std::vector<std::string> copies = {"alpha", "bravo", "speed"};
  EXPECT_EQ(store.GetInt(copies[0], -1), 1);
  EXPECT_EQ(store.GetInt(copies[1], -1), 2);
  EXPECT_EQ(store.GetFloat(copies[2], -1), 1.5f);
  // Writes through one place are read through another.
  store.SetInt(copies[0], 10);
  EXPECT_EQ(store.GetInt("alpha", -1), 10);
  buffer = "bravo";
  store.SetInt(buffer, 20);
  EXPECT_EQ(store.GetInt(copies[1], -1), 20);
  // Emptied: every key read before reads as missing, and set again reads its new value.
  store.DeleteAll();
  for (const std::string& key : copies) {
    EXPECT_FALSE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetInt(key, -1), -1) << key;
  }
  EXPECT_EQ(store.GetInt("alpha", -1), -1);
  store.SetInt("alpha", 3);
  EXPECT_EQ(store.GetInt(copies[0], -1), 3);
  EXPECT_EQ(store.GetInt("alpha", -1), 3);
}

// Many keys at once, read in turns from places that share the remembered slots.
TEST(StoreRecentKeysTest, ManyKeysReadInTurnsKeepTheirValues) {
  Log log;
  PrefStore store(log);
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back("key" + std::to_string(i));
  for (int i = 0; i < 300; ++i) store.SetInt(keys[static_cast<size_t>(i)], i * 7);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 300; ++i)
      ASSERT_EQ(store.GetInt("key" + std::to_string(i), -1), i * 7) << i;
}

class Marker : public Component {
  ENGINE_COMPONENT(Marker)
 public:
  std::span<const Operation> Operations() const override {
    static const Operation ops[] = {Op<&Marker::Hit>("Hit")};
    return ops;
  }
  int hits = 0;

 private:
  void Hit() { ++hits; }
};

// idle (no events) and work (a "Hit" at 0.1 s of 0.5), switching at once on "Work".
std::shared_ptr<AnimatorController> IdleWork() {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {"Work"};
  c->states.push_back({"idle", AnimationClip::Make("idle", 1.0f, true)});
  c->states.push_back({"work", AnimationClip::Make("work", 0.5f, true, {{0.1f, "Hit"}})});
  c->transitions.push_back({0, 1, {{"Work", true}}, false});
  c->transitions.push_back({1, 0, {{"Work", false}}, false});
  return c;
}

TEST(AnimatorChecksTest, ATransitionFoundNoneUntilAParameterOrTheControllerChanges) {
  Engine e;
  GameObject& o = e.CreateObject("Man");
  auto& a = o.AddComponent<Animator>();
  a.controller = IdleWork();
  auto& m = o.AddComponent<Marker>();
  for (int i = 0; i < 30; ++i) e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "idle");
  a.SetBool("Work", true);
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "work");
  for (int i = 0; i < 30; ++i) e.Step(1.0 / 60);
  EXPECT_EQ(m.hits, 1);
  // Set and set back between two frames: the value is what counts, and it has not changed.
  a.SetBool("Work", false);
  a.SetBool("Work", true);
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "work");
  a.SetBool("Work", false);
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "idle");
  // Another controller of the same shape, taken up with its parameters false: set again, it
  // switches as the first did.
  for (int i = 0; i < 10; ++i) e.Step(1.0 / 60);
  a.controller = IdleWork();
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "idle");
  a.SetBool("Work", true);
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "work");
  // A controller whose default state is the working one, with "Work" false: it leaves at once.
  auto starts_working = IdleWork();
  starts_working->defaultState = 1;
  a.controller = starts_working;
  e.Step(1.0 / 60);
  EXPECT_EQ(a.currentStateName(), "idle");
}

TEST(WheelsTest, TurningTogetherGivesEachWhatItsOwnTurnGives) {
  Engine e;
  std::vector<Transform*> together, alone;
  const Vec3 starts[] = {{0, 0, 0}, {0, 0, 0}, {0, 90, 0}, {0, 0, 0}, {30, 0, 0}, {30, 0, 0}};
  for (const Vec3& s : starts) {
    for (auto* list : {&together, &alone}) {
      Transform& t = e.CreateObject("Wheel").transform();
      t.set_localEulerAngles(s);
      list->push_back(&t);
    }
  }
  together.insert(together.begin() + 2, nullptr);
  const Quat turn = Quat::FromEuler({1, 0, 0});
  for (int frame = 0; frame < 500; ++frame) {
    Transform::RotateEachBy(together, turn);
    for (Transform* t : alone) t->RotateBy(turn);
  }
  together.erase(together.begin() + 2);
  for (size_t i = 0; i < alone.size(); ++i) {
    const Quat a = together[i]->localRotation(), b = alone[i]->localRotation();
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << i;
  }
}

}  // namespace
}  // namespace engine
