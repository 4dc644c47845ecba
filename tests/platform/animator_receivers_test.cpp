// An animation event's receivers are found at its first firing and kept: later firings call
// them without looking the name up, a component added to the object later is heard too, a copy
// fires on its own object, and an event nobody answers is reported at each firing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/animator.h"
#include "platform/engine.h"

namespace engine {
namespace {

class Ear : public Component {
  ENGINE_COMPONENT(Ear)
 public:
  std::span<const Operation> Operations() const override {
    static const Operation ops[] = {Op<&Ear::Stroke>("Stroke")};
    return ops;
  }
  void Stroke() { ++heard; }
  int heard = 0;
};

// One clip of 1 s, looping, its event at 0.5 s.
GameObject& Digger(Engine& e, const char* event = "Stroke") {
  auto controller = std::make_shared<AnimatorController>();
  controller->states.push_back({"dig", AnimationClip::Make("dig", 1.0f, true, {{0.5f, event}})});
  GameObject& o = e.CreateObject("Digger");
  o.AddComponent<Animator>().controller = controller;
  return o;
}

struct Scene {
  Scene() { e.log().AddSink(log); }
  int Errors(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : log->lines())
      n += l.level == LogLevel::kError && l.text.find(text) != std::string::npos;
    return n;
  }
  Engine e;
  std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

TEST(AnimationEventReceivers, OnceAPassAndAlsoToComponentsAddedLater) {
  Scene s;
  GameObject& man = Digger(s.e);
  Ear& first = man.AddComponent<Ear>();
  s.e.RunFor(0.6);
  EXPECT_EQ(first.heard, 1);
  s.e.RunFor(1.0);
  EXPECT_EQ(first.heard, 2);
  // Found again now that the object holds one more component.
  Ear& second = man.AddComponent<Ear>();
  s.e.RunFor(1.0);
  EXPECT_EQ(first.heard, 3);
  EXPECT_EQ(second.heard, 1);
  EXPECT_EQ(s.Errors("operation"), 0);
}

TEST(AnimationEventReceivers, ACopyFiresOnItsOwnObject) {
  Scene s;
  GameObject& man = Digger(s.e);
  Ear& ear = man.AddComponent<Ear>();
  s.e.RunFor(0.6);
  ASSERT_EQ(ear.heard, 1);
  GameObject& copy = s.e.Instantiate(man);
  Ear& copied = *copy.GetComponent<Ear>();
  copied.heard = 0;  // the copy starts with the original's count
  s.e.RunFor(1.0);
  EXPECT_EQ(ear.heard, 2);
  EXPECT_EQ(copied.heard, 1);
}

TEST(AnimationEventReceivers, AnEventNobodyAnswersIsReportedAtEachFiring) {
  Scene s;
  Digger(s.e, "NoSuchStroke").AddComponent<Ear>();
  s.e.RunFor(2.6);
  EXPECT_EQ(s.Errors("'Digger' has no component with the operation 'NoSuchStroke'"), 3);
}

}  // namespace
}  // namespace engine
