// Tests for animators: events fire once per pass of their clip in time order at any frame step
// and speed, bool parameters drive state changes (at once, or at the end of a pass), disabled and
// frozen animators stand still, event handlers may change the animator under its feet, and bad
// controllers are reported without a crash.
#include "platform/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Records the animation events its object receives, as letters ("ABCAB...").
class Probe : public Component {
  ENGINE_COMPONENT(Probe)
 public:
  std::span<const Operation> Operations() const override {
    static const Operation ops[] = {Op<&Probe::A>("A"), Op<&Probe::B>("B"), Op<&Probe::C>("C")};
    return ops;
  }
  int Count(char c) const { return static_cast<int>(std::count(seen.begin(), seen.end(), c)); }

  std::string seen;
  std::function<void(char)> on_event;  // runs inside the event

 private:
  void A() { Note('A'); }
  void B() { Note('B'); }
  void C() { Note('C'); }
  void Note(char c) {
    seen += c;
    if (on_event) on_event(c);
  }
};

std::shared_ptr<AnimatorController> OneState(std::shared_ptr<AnimationClip> clip,
                                             float state_speed = 1) {
  auto c = std::make_shared<AnimatorController>();
  c->states.push_back({"play", std::move(clip), state_speed});
  return c;
}

// walk (1 s, "A" at 0.4) and dig (0.6 s, "B" at 0.1), switching on the bool "Dig".
std::shared_ptr<AnimatorController> WalkDig(bool exit_at_end) {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {"Dig"};
  c->states.push_back({"walk", AnimationClip::Make("walk", 1.0f, true, {{0.4f, "A"}})});
  c->states.push_back({"dig", AnimationClip::Make("dig", 0.6f, true, {{0.1f, "B"}})});
  c->transitions.push_back({0, 1, {{"Dig", true}}, exit_at_end});
  c->transitions.push_back({1, 0, {{"Dig", false}}, exit_at_end});
  return c;
}

// One figure with an animator and a probe, built the way scenes build them.
struct Figure {
  Animator* animator;
  Probe* probe;
  GameObject* object;
};

Figure AddFigure(Engine& e, std::shared_ptr<AnimatorController> controller,
                 std::string name = "Man") {
  GameObject& o = e.CreateObject(std::move(name));
  auto& a = o.AddComponent<Animator>();
  a.controller = std::move(controller);
  auto& p = o.AddComponent<Probe>();
  return {&a, &p, &o};
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    log_ = std::make_shared<MemoryLogSink>();
    e_.log().AddSink(log_);
    e_.time().set_maximumDeltaTime(100);  // let single frames cover several passes
  }
  int Warnings() const {
    int n = 0;
    for (const LogLine& l : log_->lines()) n += l.level == LogLevel::kWarning;
    return n;
  }
  bool NoErrors() const {
    for (const LogLine& l : log_->lines())
      if (l.level == LogLevel::kError) return false;
    return true;
  }

  Engine e_;
  std::shared_ptr<MemoryLogSink> log_;
};

// --- events and passes ---

struct PassCase {
  const char* name;
  float length;
  bool loop;
  float speed;        // the animator's
  float state_speed;  // the state's
  double step;        // frame length
  int frames;
};

// The clip has "A" at 0, "B" at 0.4 of its length and "C" at its end: A counts the passes
// begun, C the passes completed, and the letters must come strictly as ABCABC...
TEST_F(AnimatorTest, EveryEventFiresOncePerPassInTimeOrder) {
  const PassCase cases[] = {
      {"60 fps", 1.0f, true, 1, 1, 1.0 / 60, 150},
      {"fast animator", 1.0f, true, 2.5f, 1, 1.0 / 60, 100},
      {"slow state", 0.7f, true, 1, 0.5f, 1.0 / 30, 77},
      {"frame longer than the clip", 1.0f, true, 1, 1, 2.5, 3},
      {"clip shorter than a frame", 0.01f, true, 1, 1, 1.0 / 60, 61},
      {"several passes a frame", 0.3f, true, 3, 1, 0.25, 9},
      {"animator speed 0", 1.0f, true, 0, 1, 1.0 / 60, 90},
      {"state speed 0", 1.0f, true, 1, 0, 1.0 / 60, 90},
      {"once, short frames", 1.0f, false, 1, 1, 1.0 / 60, 30},
      {"once, long frames", 1.0f, false, 1, 1, 2.5, 3},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.time().set_maximumDeltaTime(100);
    auto clip = AnimationClip::Make("dig", c.length, c.loop,
                                    {{c.length, "C"}, {0.4f * c.length, "B"}, {0, "A"}});
    Figure f = AddFigure(e, OneState(clip, c.state_speed));
    f.animator->speed = c.speed;
    for (int i = 0; i < c.frames; ++i) e.Step(c.step);

    // Playback covered `passes` clip lengths; the case must not land on an event's time.
    const double passes = c.frames * static_cast<double>(static_cast<float>(c.step)) * c.speed *
                          c.state_speed / c.length;
    const double frac = passes - std::floor(passes);
    if (passes > 0) {
      ASSERT_TRUE(frac > 1e-3 && std::fabs(frac - 0.4) > 1e-3 && frac < 1 - 1e-3);
    }
    int a = static_cast<int>(std::ceil(passes));
    int b = static_cast<int>(std::floor(passes)) + (frac > 0.4 ? 1 : 0);
    int cc = static_cast<int>(std::floor(passes));
    if (!c.loop) a = std::min(a, 1), b = std::min(b, 1), cc = std::min(cc, 1);

    EXPECT_EQ(f.probe->Count('A'), a);
    EXPECT_EQ(f.probe->Count('B'), b);
    EXPECT_EQ(f.probe->Count('C'), cc);
    EXPECT_EQ(f.animator->eventsFired(), a + b + cc);
    std::string order;
    while (order.size() < f.probe->seen.size()) order += "ABC";
    order.resize(f.probe->seen.size());
    EXPECT_EQ(f.probe->seen, order);
    if (!c.loop && passes >= 1) {
      EXPECT_FLOAT_EQ(f.animator->currentTime(), c.length);
    }
  }
}

TEST_F(AnimatorTest, HandMadeClipWithEventsOutOfOrderStillFiresInTimeOrder) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "hammer";
  clip->events = {{0.9f, "C"}, {0.1f, "A"}, {0.5f, "B"}};
  Figure f = AddFigure(e_, OneState(clip));
  e_.Step(2.25);
  EXPECT_EQ(f.probe->seen, "ABCABCA");
}

// --- transitions ---

struct Frame {
  int set_dig;  // -1: leave the parameter alone; otherwise set it before the frame
  const char* state;
  float time;
  const char* seen;
};

void Play(Engine& e, Figure& f, std::initializer_list<Frame> script, double step) {
  int n = 0;
  for (const Frame& s : script) {
    SCOPED_TRACE("frame " + std::to_string(++n));
    if (s.set_dig >= 0) f.animator->SetBool("Dig", s.set_dig == 1);
    e.Step(step);
    EXPECT_EQ(f.animator->currentStateName(), s.state);
    EXPECT_NEAR(f.animator->currentTime(), s.time, 1e-4);
    EXPECT_EQ(f.probe->seen, s.seen);
  }
}

TEST_F(AnimatorTest, BoolParameterSwitchesWalkToDigAndBack) {
  Figure f = AddFigure(e_, WalkDig(false));
  EXPECT_FALSE(f.animator->GetBool("Dig"));
  Play(e_, f,
       {
           {-1, "walk", 0.25f, ""},
           {1, "dig", 0.25f, "B"},  // switches before time moves: dig plays the whole frame
           {-1, "dig", 0.5f, "B"},
           {-1, "dig", 0.15f, "BB"},  // past dig's end: "Dig" still holds, so it loops
           {0, "walk", 0.25f, "BB"},
           {-1, "walk", 0.5f, "BBA"},
       },
       0.25);
  EXPECT_TRUE(NoErrors());
}

TEST_F(AnimatorTest, ExitAtEndWaitsForThePassToEnd) {
  Figure f = AddFigure(e_, WalkDig(true));
  Play(e_, f,
       {
           {-1, "walk", 0.3f, ""},
           {1, "walk", 0.6f, "A"},
           {-1, "walk", 0.9f, "A"},
           {-1, "dig", 0.2f, "AB"},  // walk ends at 1.0; dig plays the remaining 0.2
           {0, "dig", 0.5f, "AB"},
           {-1, "walk", 0.2f, "AB"},  // dig ends at 0.6
       },
       0.3);
}

TEST_F(AnimatorTest, AnyStateTransitionNeverRestartsTheStatePlaying) {
  auto c = WalkDig(false);
  c->transitions = {{-1, 1, {{"Dig", true}}, false}};
  Figure f = AddFigure(e_, c);
  e_.Step(0.25);
  f.animator->SetBool("Dig", true);
  for (int i = 0; i < 9; ++i) e_.Step(0.25);
  EXPECT_EQ(f.animator->currentStateName(), "dig");
  EXPECT_NEAR(f.animator->currentTime(), 2.25 - 3 * 0.6, 1e-4);
  EXPECT_EQ(f.probe->seen, "BBBB");
}

// --- standing still ---

struct Freeze {
  const char* name;
  std::function<void(Engine&, Figure&, GameObject& parent, bool frozen)> apply;
};

TEST_F(AnimatorTest, DisabledOrFrozenAnimatorNeitherAdvancesNorFires) {
  const Freeze cases[] = {
      {"component disabled",
       [](Engine&, Figure& f, GameObject&, bool on) { f.animator->set_enabled(!on); }},
      {"object inactive",
       [](Engine&, Figure& f, GameObject&, bool on) { f.object->SetActive(!on); }},
      {"parent inactive", [](Engine&, Figure&, GameObject& p, bool on) { p.SetActive(!on); }},
      {"time scale 0",
       [](Engine& e, Figure&, GameObject&, bool on) { e.time().set_timeScale(on ? 0 : 1); }},
  };
  for (const Freeze& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject& crew = e.CreateObject("Crew");
    Figure f = AddFigure(e, WalkDig(true));
    f.object->transform().SetParent(&crew.transform());
    e.set_fixed_step(0.1);
    e.RunFor(0.2);  // walk at 0.2
    const float time = f.animator->currentTime();
    c.apply(e, f, crew, true);
    f.animator->SetBool("Dig", true);
    e.RunFor(3);
    EXPECT_EQ(f.animator->currentStateName(), "walk");
    EXPECT_FLOAT_EQ(f.animator->currentTime(), time);
    EXPECT_EQ(f.animator->eventsFired(), 0);
    c.apply(e, f, crew, false);
    e.Step();  // resumes where it stopped
    EXPECT_NEAR(f.animator->currentTime(), time + 0.1, 1e-4);
    e.RunFor(0.85);  // walk fires A at 0.4 and ends at 1.0; dig plays 0.2 and fires B
    EXPECT_EQ(f.animator->currentStateName(), "dig");
    EXPECT_EQ(f.probe->seen, "AB");
  }
}

TEST_F(AnimatorTest, SystemListsOnlyEnabledAnimators) {
  std::vector<Figure> crew;
  for (int i = 0; i < 5; ++i) crew.push_back(AddFigure(e_, WalkDig(false)));
  auto* sys = e_.GetSystem<AnimationSystem>();
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->activeCount(), 5u);
  crew[1].animator->set_enabled(false);
  crew[3].object->SetActive(false);
  e_.Destroy(*crew[4].object);
  EXPECT_EQ(sys->activeCount(), 2u);
  e_.Step(0.6);
  EXPECT_EQ(crew[0].probe->seen, "A");
  EXPECT_EQ(crew[2].probe->seen, "A");
  EXPECT_EQ(crew[1].probe->seen, "");
  EXPECT_EQ(crew[3].probe->seen, "");
  crew[1].animator->set_enabled(true);
  EXPECT_EQ(sys->activeCount(), 3u);
}

// --- handlers that change the animator ---

TEST_F(AnimatorTest, EventHandlerMaySetAParameter) {
  Figure f = AddFigure(e_, WalkDig(true));
  f.probe->on_event = [&](char c) {
    if (c == 'A') f.animator->SetBool("Dig", true);  // the builder's "hammer" comes this way
  };
  e_.Step(2.25);  // walk's A at 0.4, its end at 1.0, then dig's B at 0.1 and 0.7
  EXPECT_EQ(f.probe->seen, "ABB");
  EXPECT_EQ(f.animator->currentStateName(), "dig");
  EXPECT_NEAR(f.animator->currentTime(), 0.05, 1e-4);
}

struct StopCase {
  const char* name;
  std::function<void(Engine&, Figure&)> stop;
  std::function<void(Engine&, Figure&)> resume;  // empty when the figure is gone
  float pose;                                    // playback time once stopped
  const char* after;                             // events after resuming
};

TEST_F(AnimatorTest, EventHandlerMayStopItsAnimatorMidFrame) {
  const StopCase cases[] = {
      {"disables the animator", [](Engine&, Figure& f) { f.animator->set_enabled(false); },
       [](Engine&, Figure& f) { f.animator->set_enabled(true); }, 0.5f, "ABC"},
      {"deactivates the object", [](Engine&, Figure& f) { f.object->SetActive(false); },
       [](Engine&, Figure& f) { f.object->SetActive(true); }, 0.5f, "ABC"},
      {"gives it another controller",
       [](Engine&, Figure& f) {
         f.animator->controller = WalkDig(false);
         f.animator->SetBool("Dig", false);  // takes the new controller up inside the event
       },
       [](Engine&, Figure&) {}, 0.0f, "ABA"},  // the new controller's walk fires A
      {"destroys the object", [](Engine& e, Figure& f) { e.Destroy(*f.object); }, nullptr, 0,
       nullptr},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.time().set_maximumDeltaTime(100);
    auto clip = AnimationClip::Make("dig", 1.0f, true, {{0.1f, "A"}, {0.5f, "B"}, {0.9f, "C"}});
    Figure f = AddFigure(e, OneState(clip));
    std::string seen;  // kept outside the figure, which may be freed
    bool stopped = false;
    f.probe->on_event = [&](char l) {
      seen += l;
      if (l == 'B' && !stopped) {
        stopped = true;
        c.stop(e, f);
      }
    };
    e.Step(2.25);  // would fire ABCABCA
    EXPECT_EQ(seen, "AB");
    if (!c.resume) continue;
    EXPECT_FLOAT_EQ(f.animator->currentTime(), c.pose);  // the pose of the last event
    c.resume(e, f);
    e.Step(0.45);
    EXPECT_EQ(seen, c.after);  // B does not fire twice, and nothing after it is lost
  }
}

TEST_F(AnimatorTest, EventHandlerMayStopOtherAnimatorsMidFrame) {
  // Three figures advance in list order; one figure's event disables another (or itself).
  struct Case {
    int who, whom;
    const char* fired;  // which figures fired this frame
  };
  const Case cases[] = {{0, 1, "AxA"}, {0, 2, "AAx"}, {1, 0, "AAA"}, {1, 1, "AAA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.who) + " stops " + std::to_string(c.whom));
    Engine e;
    auto controller = OneState(AnimationClip::Make("dig", 1.0f, true, {{0.1f, "A"}}));
    std::vector<Figure> crew;
    for (int i = 0; i < 3; ++i) crew.push_back(AddFigure(e, controller, "Man" + std::to_string(i)));
    crew[static_cast<size_t>(c.who)].probe->on_event = [&](char) {
      crew[static_cast<size_t>(c.whom)].animator->set_enabled(false);
    };
    e.Step(0.2);
    std::string fired;
    for (const Figure& f : crew) fired += f.probe->seen.empty() ? "x" : f.probe->seen;
    EXPECT_EQ(fired, c.fired);
  }
}

// --- copies and bad input ---

TEST_F(AnimatorTest, InstantiatedCopyPlaysOnItsOwn) {
  Figure f = AddFigure(e_, WalkDig(false));
  e_.Step(0.3);
  GameObject& copy = e_.Instantiate(*f.object);
  auto* copy_anim = copy.GetComponent<Animator>();
  auto* copy_probe = copy.GetComponent<Probe>();
  ASSERT_NE(copy_anim, nullptr);
  EXPECT_EQ(e_.GetSystem<AnimationSystem>()->activeCount(), 2u);
  EXPECT_FLOAT_EQ(copy_anim->currentTime(), 0);  // a copy starts from the default state
  e_.Step(0.3);
  EXPECT_EQ(f.probe->seen, "A");
  EXPECT_EQ(copy_probe->seen, "");
  copy_anim->set_enabled(false);
  e_.Step(1.0);
  EXPECT_EQ(f.probe->seen, "AA");
  EXPECT_EQ(copy_probe->seen, "");
  EXPECT_EQ(e_.GetSystem<AnimationSystem>()->activeCount(), 1u);
}

TEST_F(AnimatorTest, UnknownParameterIsReportedAndIgnored) {
  Figure f = AddFigure(e_, WalkDig(false), "Digger");
  f.animator->SetBool("Dgi", true);
  EXPECT_FALSE(f.animator->GetBool("Dgi"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "'Digger'"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "'Dgi'"));
  e_.Step(0.3);
  EXPECT_EQ(f.animator->currentStateName(), "walk");
}

TEST_F(AnimatorTest, MissingControllerWarnsOnce) {
  Figure f = AddFigure(e_, nullptr);
  e_.RunFor(1);
  EXPECT_EQ(Warnings(), 1);
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "no controller"));
  EXPECT_EQ(f.animator->currentClip(), nullptr);
  EXPECT_EQ(f.animator->currentStateName(), "");
}

TEST_F(AnimatorTest, BrokenControllerIsReportedAndNeverHangs) {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {"Dig"};
  c->states.push_back({"still", AnimationClip::Make("still", 0.0f, true, {{0, "A"}})});
  c->states.push_back({"empty", nullptr});
  c->states.push_back({"odd", AnimationClip::Make("odd", 1.0f, true, {{-1, "A"}, {5, "C"}})});
  c->defaultState = 9;
  c->transitions = {
      {0, 7, {}, false},               // no such state
      {0, 1, {{"Dog", true}}, false},  // no such parameter
      {0, 1, {}, true},                // still and empty bounce between each other
      {1, 0, {}, true},
  };
  Figure f = AddFigure(e_, c);
  auto fast = AnimationClip::Make("fast", 1e-6f, true, {{0.5e-6f, "B"}});
  Figure g = AddFigure(e_, OneState(fast));
  g.animator->speed = 1e9f;
  e_.Step(1.0);
  e_.Step(1.0);
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "does not exist"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "'Dog'"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "length 0"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "no clip"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "outside clip 'odd'"));
  EXPECT_TRUE(log_->Contains(LogLevel::kWarning, "passes in one frame"));
  EXPECT_EQ(f.probe->seen, "");  // still and empty states fire nothing

  // The odd clip's events fire at its ends, once per pass.
  f.animator->controller = OneState(c->states[2].clip);
  e_.Step(0.5);
  e_.Step(0.75);
  EXPECT_EQ(f.probe->seen, "ACA");
}

}  // namespace
}  // namespace engine
