// The lifecycle, time, delayed calls, routines and scene loading the game relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using engine::Engine;
using engine::GameObject;

// Points at the running fixture's trace, because components are made by the engine and have no
// other way to reach the test's vector. While it is null, Trace drops the line.
std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// Records its lifecycle steps and counts calls of its operations.
class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)
 public:
  void Awake() override { Trace("awake " + gameObject().name()); }
  void Start() override { Trace("start " + gameObject().name()); }
  void Update() override { ++updates; }
  std::span<const engine::Operation> Operations() const override {
    // Static because the returned span only points at the array, which must outlive the call.
    static const engine::Operation ops[] = {engine::Op<&Probe::Tick>("Tick"),
                                            engine::Op<&Probe::StopTicking>("StopTicking")};
    return ops;
  }
  // Keeps the time of each call, not just a count, so the tests can check both when it ran and how
  // often.
  void Tick() { times.push_back(engine().time().time()); }
  // Cancels by the registered name, the same one InvokeRepeating was given.
  void StopTicking() { CancelInvoke("Tick"); }

  int updates = 0;
  std::vector<float> times;
};

// Puts itself in its slot at the creation step, so it can be found before any start step runs.
class Manager : public engine::Component {
  ENGINE_COMPONENT(Manager)
 public:
  // A constexpr object cannot change, so the manager is not stored in it: readers pass the engine
  // whose manager they want.
  static constexpr engine::ManagerSlot<Manager> instance{"Manager.instance"};
  void Awake() override { instance.Set(*this); }
  void Work() { ++work; }
  int work = 0;
};

// Reaches the manager from its start step and its operation, as game code does.
class Client : public engine::Component {
  ENGINE_COMPONENT(Client)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Client::UseManager>("UseManager")};
    return ops;
  }
  void UseManager() {
    // Calling the slot demands a manager and abandons the operation when there is none; get()
    // returns null instead.
    Manager::instance(engine()).Work();
    ++after_call;  // not reached when the manager is missing
  }
  int after_call = 0;
};

// Gives each test its own engine, an in-memory log to search and a trace. Members are destroyed in
// reverse order, so the trace goes before the engine, and TearDown has to clear g_trace first or a
// late Trace would write into a dead vector.
struct Fixture : ::testing::Test {
  Engine e;
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
  std::vector<std::string> trace;
  void SetUp() override {
    e.log().AddSink(log);
    g_trace = &trace;
    // Sixty frames to the second: the frame counts and the one-frame tolerances in the tests below
    // rest on this step.
    e.set_fixed_step(1.0 / 60.0);
  }
  void TearDown() override { g_trace = nullptr; }
};

using Lifecycle = Fixture;

// Hidden gets its Probe while still active and is switched off a line later, yet no "awake Hidden"
// appears: creation steps wait until the whole scene function has returned.
TEST_F(Lifecycle, AllCreationStepsBeforeAnyStartInALoadingScene) {
  e.RegisterScene("Two", [](Engine& en) {
    for (const char* n : {"A", "B", "C"}) en.CreateObject(n).AddComponent<Probe>();
    auto& hidden = en.CreateObject("Hidden");
    hidden.AddComponent<Probe>();
    hidden.SetActive(false);
  });
  e.LoadScene("Two");
  EXPECT_EQ(trace, (std::vector<std::string>{"awake A", "awake B", "awake C"}));
  e.Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"awake A", "awake B", "awake C", "start A", "start B",
                                             "start C"}));
  // An inactive object wakes and starts only once it is activated.
  e.Find("A")->GetComponent<Probe>();
  for (auto& o : e.objects())
    if (o->name() == "Hidden") o->SetActive(true);
  // Activation runs the creation step at once, but the start step still waits for the next frame.
  EXPECT_EQ(trace.back(), "awake Hidden");
  e.Step();
  EXPECT_EQ(trace.back(), "start Hidden");
}

TEST_F(Lifecycle, InactiveObjectsGetNoFrameStepsAndCostNothing) {
  auto& parent = e.CreateObject("Parent");
  auto& child = e.CreateObject("Child", &parent.transform());
  auto& p = child.AddComponent<Probe>();
  e.RunFor(0.5);
  const int before = p.updates;
  // Half a second at 60 frames a second is 30 updates.
  EXPECT_EQ(before, 30);
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  // The child keeps its own flag, but an inactive ancestor takes it off the list of updating
  // components altogether.
  EXPECT_EQ(e.updatingCount(), 0u);
  e.RunFor(0.5);
  EXPECT_EQ(p.updates, before);
  parent.SetActive(true);
  e.RunFor(0.5);
  EXPECT_EQ(p.updates, before + 30);
}

TEST_F(Lifecycle, LookupsOnSelfAncestorsAndScene) {
  auto& root = e.CreateObject("Root");
  auto& m = root.AddComponent<Manager>();
  auto& mid = e.CreateObject("Mid", &root.transform());
  auto& leaf = e.CreateObject("Leaf", &mid.transform());
  // GetComponent looks at the object itself only; the parent search climbs two levels here, from
  // Leaf through Mid to Root.
  EXPECT_EQ(leaf.GetComponent<Manager>(), nullptr);
  EXPECT_EQ(leaf.GetComponentInParent<Manager>(), &m);
  EXPECT_EQ(e.FindObjectOfType<Manager>(), &m);
  // The search in children begins with the object itself, which is where this manager sits.
  EXPECT_EQ(root.GetComponentInChildren<Manager>(), &m);
  EXPECT_EQ(root.transform().GetChild(0), &mid.transform());
  // An index past the last child gives null.
  EXPECT_EQ(root.transform().GetChild(5), nullptr);
}

TEST_F(Lifecycle, TemplatesAreCopiedWithComponentsAndChildren) {
  auto& tmpl = e.CreateObject("Cube");
  tmpl.transform().set_position({1, 2, 3});
  auto& r = tmpl.AddComponent<engine::MeshRenderer>();
  r.material = engine::Material::Make("Soil", {0.5f, 0.3f, 0.1f, 1});
  e.CreateObject("Decal", &tmpl.transform()).AddComponent<Probe>();
  auto& parent = e.CreateObject("Parent");
  parent.transform().set_position({10, 0, 0});

  // The copy keeps the template's world place, not its local one: under a parent at x = 10 it
  // stands at world x = 1, so its local x is -9.
  GameObject& copy = e.Instantiate(tmpl, &parent.transform());
  EXPECT_EQ(copy.transform().parent(), &parent.transform());
  EXPECT_EQ(copy.transform().position(), (engine::Vec3{1, 2, 3}));  // where the template stands
  ASSERT_NE(copy.GetComponent<engine::MeshRenderer>(), nullptr);
  EXPECT_EQ(copy.GetComponent<engine::MeshRenderer>()->material, r.material);
  ASSERT_EQ(copy.transform().childCount(), 1);
  EXPECT_NE(copy.transform().GetChild(0)->gameObject().GetComponent<Probe>(), nullptr);
  EXPECT_EQ(trace.back(), "awake Decal");
}

TEST_F(Lifecycle, MissingManagerLogsAndStopsOnlyThatOperation) {
  auto& c = e.CreateObject("Client").AddComponent<Client>();
  // Call contains the failure: it returns false and the test goes on. The log names both the slot
  // that was empty and the operation that was cut short.
  EXPECT_FALSE(c.Call("UseManager"));
  EXPECT_EQ(c.after_call, 0);
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "Manager.instance is missing"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "Client.UseManager"));
  // With the manager present the same call runs to its end.
  auto& m = e.CreateObject("Manager").AddComponent<Manager>();
  EXPECT_TRUE(c.Call("UseManager"));
  EXPECT_EQ(m.work, 1);
  EXPECT_EQ(c.after_call, 1);
  // A manager that goes with its object leaves the field empty, never dangling.
  e.Destroy(m.gameObject());
  // The slot is already empty right after Destroy, with no frame in between.
  EXPECT_EQ(Manager::instance.get(e), nullptr);
}

TEST_F(Lifecycle, UnknownOperationNamesAreLoggedNotFatal) {
  auto& p = e.CreateObject("P").AddComponent<Probe>();
  EXPECT_FALSE(p.Call("NoSuchThing"));
  // A delayed call by an unknown name does not throw; running past its delay lets the error be
  // looked for in the log at the end.
  p.Invoke("AlsoMissing", 1.0f);
  e.RunFor(2);
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "Probe has no operation 'NoSuchThing'"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "Probe.AlsoMissing"));
}

using Timers = Fixture;

TEST_F(Timers, RepeatingCallRunsAfterItsDelayThenEveryInterval) {
  auto& p = e.CreateObject("P").AddComponent<Probe>();
  // Due at 1, 3, 5 and 7 s; the next would be at 9 s, past the 7.5 s that are run.
  p.InvokeRepeating("Tick", 1.0f, 2.0f);
  e.RunFor(7.5);
  ASSERT_EQ(p.times.size(), 4u);
  const float expected[] = {1, 3, 5, 7};
  // A call waits for a frame to run it, so it may come up to one frame after its due time; the
  // small extra allows for float rounding.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(p.times[i], expected[i], 1.0 / 60 + 1e-4) << i;
  EXPECT_TRUE(p.IsInvoking("Tick"));
  p.CancelInvoke("Tick");
  e.RunFor(5);
  EXPECT_EQ(p.times.size(), 4u);
  EXPECT_FALSE(p.IsInvoking("Tick"));
}

TEST_F(Timers, RepeatingCallCanCancelItselfAndNoDrift) {
  auto& p = e.CreateObject("P").AddComponent<Probe>();
  // The interval has to be counted from the previous due time. Counted from the frame that served
  // the call, a delay of one frame per run would add up to more than 16 s over 1000 runs.
  p.InvokeRepeating("Tick", 0.8f, 0.8f);
  e.RunFor(800.1);
  // 1000 runs, the last at 800 s: the interval does not drift with the frame grid.
  ASSERT_EQ(p.times.size(), 1000u);
  EXPECT_NEAR(p.times.back(), 800.0f, 1.0f / 60);
  // Due at about 800.2 s, before the next Tick at 800.8 s, so the count must stay at 1000.
  p.Invoke("StopTicking", 0.1f);
  e.RunFor(5);
  EXPECT_EQ(p.times.size(), 1000u);
}

TEST_F(Timers, CallOfZeroDelayRunsOnALaterFrame) {
  auto& p = e.CreateObject("P").AddComponent<Probe>();
  e.Step();
  // Even with no delay the call does not run inside Invoke, so the caller finishes before the
  // operation starts.
  p.Invoke("Tick", 0);
  EXPECT_TRUE(p.times.empty());
  e.Step();
  EXPECT_EQ(p.times.size(), 1u);
}

// A routine that records the game time after each wait.
class Waiter : public engine::Component {
  ENGINE_COMPONENT(Waiter)
 public:
  // A coroutine: wait and count are taken by value, so they live in its frame across the waits.
  engine::Routine Run(float wait, int count) {
    for (int i = 0; i < count; ++i) {
      co_await engine::Wait(wait);
      // Unscaled seconds, while the wait itself counts scaled ones; the difference is what
      // RoutineScale measures.
      woke.push_back(engine().time().unscaledTime());
    }
  }
  std::vector<double> woke;
};

// The expected real time is the wait divided by the scale: 0.5 / 0.1 = 5 s. At scale 0 there is
// none, and the field is not read.
struct ScaleCase {
  float scale;
  double real_seconds_per_wait;
};

// Fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RoutineScale : public Fixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RoutineScale, WaitsCountGameSeconds) {
  const ScaleCase c = GetParam();
  auto& w = e.CreateObject("W").AddComponent<Waiter>();
  e.time().set_timeScale(c.scale);
  w.StartCoroutine(w.Run(0.5f, 3));
  // Long enough for the slowest case that finishes, three waits of 5 s.
  e.RunFor(20);
  // With time stopped the first wait never ends: nothing is recorded, and the routine stays alive,
  // parked at that wait.
  if (c.scale == 0) {
    EXPECT_TRUE(w.woke.empty());
    EXPECT_EQ(w.routineCount(), 1);
    return;
  }
  ASSERT_EQ(w.woke.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(w.woke[i], c.real_seconds_per_wait * double(i + 1), 1.0 / 60 + 1e-6) << i;
  EXPECT_EQ(w.routineCount(), 0);  // a finished routine is gone
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineScale,
                         ::testing::Values(ScaleCase{1.0f, 0.5}, ScaleCase{0.1f, 5.0},
                                           ScaleCase{0.0f, 0}));

TEST_F(Timers, RoutineWaitOfZeroResumesNextFrame) {
  auto& w = e.CreateObject("W").AddComponent<Waiter>();
  e.Step();
  // Each wait of zero costs one frame, so two of them need two steps and cannot both run out
  // within the same one.
  w.StartCoroutine(w.Run(0, 2));
  EXPECT_TRUE(w.woke.empty());
  e.Step();
  EXPECT_EQ(w.woke.size(), 1u);
  e.Step();
  EXPECT_EQ(w.woke.size(), 2u);
}

using Tweening = Fixture;

// Four tweens run at once, two of them on different properties of b. ScaleY lasts half as long as
// the others, so it completes first although it was made second.
TEST_F(Tweening, EndValuesAndCompletionOrder) {
  auto& a = e.CreateObject("A");
  auto& b = e.CreateObject("B");
  auto& img = e.CreateObject("Bar").AddComponent<engine::Image>();
  img.fillAmount = 0;
  std::vector<std::string> done;
  e.tweens().Move(a.transform(), {4, 5, 6}, 1.0f).OnComplete([&] { done.push_back("move"); });
  e.tweens().ScaleY(b.transform(), 2.0f, 0.5f).OnComplete([&] { done.push_back("scaleY"); });
  e.tweens().Fill(img, 1.0f, 1.0f).OnComplete([&] { done.push_back("fill"); });
  e.tweens().Rotate(b.transform(), {0, 350, 0}, 1.0f).OnComplete([&] { done.push_back("rot"); });
  e.RunFor(0.25);
  // Ease-out: more than a linear share of the way after a quarter of the time.
  EXPECT_GT(img.fillAmount, 0.25f);
  // Shortest way from 0 to 350 degrees is backwards through 360.
  const float y = b.transform().eulerAngles().y;
  // The angle is read back within 0 to 360, so a turn from 0 towards -10 shows as a value just
  // below 360.
  EXPECT_TRUE(y > 300.0f || y == 0.0f) << y;
  e.RunFor(1.0);
  EXPECT_EQ(a.transform().position(), (engine::Vec3{4, 5, 6}));
  EXPECT_EQ(b.transform().localScale().y, 2.0f);
  EXPECT_EQ(img.fillAmount, 1.0f);
  EXPECT_NEAR(b.transform().eulerAngles().y, 350.0f, 1e-3);
  // Same-frame completions run in the order the tweens were made.
  EXPECT_EQ(done, (std::vector<std::string>{"scaleY", "move", "fill", "rot"}));
}

TEST_F(Tweening, ChainedTweensKeepTheFrameGrid) {
  auto& a = e.CreateObject("A");
  double finished_at = -1;
  int links = 0;
  // The function captures itself and the locals by reference, so the chain must end before the
  // test returns. The tenth completion ends it by making no further tween.
  std::function<void()> next = [&] {
    if (++links == 10) {
      // The double-precision clock is needed for the tolerance of 1e-6 below.
      finished_at = e.time().timeExact();
      return;
    }
    e.tweens().MoveY(a.transform(), float(links), 0.3f).OnComplete(next);
  };
  // This tween takes 12 frames and the nine that follow 18 each, 174 in all, or 2.9 s. That holds
  // only if each link starts on the frame that ended the one before; losing a frame per link would
  // end at 3.05 s.
  e.tweens().MoveY(a.transform(), 0, 0.2f).OnComplete(next);
  e.RunFor(5);
  // 0.2 + 9 x 0.3 = 2.9 s, to the frame.
  EXPECT_NEAR(finished_at, 2.9, 1e-6);
}

TEST_F(Tweening, TimeScaleAndIgnoringIt) {
  auto& a = e.CreateObject("A");
  auto& img = e.CreateObject("Panel").AddComponent<engine::Image>();
  img.color.a = 1;
  // Stopped game time holds the ScaleY tween at its starting value, while the fade, told to ignore
  // the scale, runs to its end.
  e.time().set_timeScale(0);
  e.tweens().ScaleY(a.transform(), 3.0f, 1.0f).SetEase(engine::Ease::kLinear);
  e.tweens().Fade(img, 0, 1.0f).SetIgnoreTimeScale();
  e.RunFor(2);
  EXPECT_EQ(a.transform().localScale().y, 1.0f);
  EXPECT_EQ(img.color.a, 0.0f);
  e.time().set_timeScale(1);
  e.RunFor(0.5);
  // Half of the way from 1 to 3 is 2. The linear ease has to be asked for, since the default
  // ease-out would be further along by now.
  EXPECT_NEAR(a.transform().localScale().y, 2.0f, 0.05f);  // linear on request
}

// The object goes halfway through the move. The tween must leave the active list with it, and its
// completion must not run, not even early at the moment of destruction.
TEST_F(Tweening, EndsSilentlyWithItsObject) {
  auto& a = e.CreateObject("A");
  bool called = false;
  e.tweens().Move(a.transform(), {1, 0, 0}, 1.0f).OnComplete([&] { called = true; });
  e.RunFor(0.5);
  e.Destroy(a);
  e.RunFor(1);
  EXPECT_FALSE(called);
  EXPECT_EQ(e.tweens().activeCount(), 0u);
}

using Scenes = Fixture;

// Starts a routine and a tween in its scene; both must end with the scene.
class Busy : public engine::Component {
  ENGINE_COMPONENT(Busy)
 public:
  // Static, so the counts can still be read after the scene and its Busy object are gone.
  static int resumed;
  static int tween_done;
  void Start() override {
    StartCoroutine(Loop());
    // The tween and the delayed call below raise the same counter, so either one outliving the
    // scene makes it nonzero.
    engine().tweens().Move(transform(), {9, 9, 9}, 5.0f).OnComplete([] { ++tween_done; });
    Invoke("Never", 5.0f);
  }
  engine::Routine Loop() {
    // The loop has no way out of its own; the routine ends only when the engine drops it at a
    // wait.
    while (true) {
      co_await engine::Wait(1.0f);
      ++resumed;
    }
  }
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Busy::Never>("Never")};
    return ops;
  }
  void Never() { ++tween_done; }
};
int Busy::resumed = 0;
int Busy::tween_done = 0;

// One per run: a second copy removes itself at creation.
class Survivor : public engine::Component {
  ENGINE_COMPONENT(Survivor)
 public:
  static constexpr engine::ManagerSlot<Survivor> Instance{"Survivor.Instance"};
  void Awake() override {
    // An earlier copy already holds the slot, so this one must leave before Set, which would
    // otherwise replace the survivor.
    if (Instance.get(engine())) {
      engine().Destroy(gameObject());
      return;
    }
    Instance.Set(*this);
    // Keeps the object through scene loads; without it the slot would empty at the next load and
    // the later copy would take over.
    engine().DontDestroyOnLoad(gameObject());
  }
  int counter = 0;
};

TEST_F(Scenes, LoadEndsRoutinesTweensAndCallsOfTheOldScene) {
  // The counters are static and keep their values between runs in one process, so they are reset
  // here.
  Busy::resumed = Busy::tween_done = 0;
  e.RegisterScene("Work", [](Engine& en) { en.CreateObject("Busy").AddComponent<Busy>(); });
  e.RegisterScene("Empty", [](Engine&) {});
  e.LoadScene("Work");
  // The routine wakes at 1 s and 2 s; the tween and the delayed call, both due at 5 s, are still
  // pending when the scene is replaced.
  e.RunFor(2.5);
  EXPECT_EQ(Busy::resumed, 2);
  e.LoadScene("Empty");
  // Well past 5 s, so anything left over from the old scene would have shown itself.
  e.RunFor(10);
  EXPECT_EQ(Busy::resumed, 2);
  EXPECT_EQ(Busy::tween_done, 0);
  EXPECT_EQ(e.objectCount(), 0u);
  EXPECT_EQ(e.scheduler().size(), 0u);
}

TEST_F(Scenes, SurvivorKeptWhileASecondCopyRemovesItself) {
  e.RegisterScene("First",
                  [](Engine& en) { en.CreateObject("Mediator").AddComponent<Survivor>(); });
  e.RegisterScene("Play", [](Engine& en) {
    en.CreateObject("Mediator").AddComponent<Survivor>();
    en.CreateObject("Field");
  });
  e.LoadScene("First");
  e.Step();
  Survivor* first = Survivor::Instance.get(e);
  ASSERT_NE(first, nullptr);
  // A mark set by hand: it shows that the object kept its state and was not made anew.
  first->counter = 7;
  e.LoadScene("Play");
  e.Step();
  EXPECT_EQ(Survivor::Instance.get(e), first);
  EXPECT_EQ(first->counter, 7);
  // Counts objects as well as checking the slot, since a second Mediator could linger in the scene
  // without holding it.
  int mediators = 0;
  for (auto& o : e.objects()) mediators += o->name() == "Mediator";
  EXPECT_EQ(mediators, 1);
  e.LoadScene("First");  // back again: still the one
  e.Step();
  EXPECT_EQ(Survivor::Instance.get(e), first);
  e.Destroy(first->gameObject());
}

// Loads a scene from inside a handler; the rest of the handler must still run in the old scene.
class Loader : public engine::Component {
  ENGINE_COMPONENT(Loader)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Loader::Go>("Go")};
    return ops;
  }
  void Go() {
    // Inside a handler this is only a request; the scene changes once the handler has returned, so
    // this component and its engine remain usable on the next line.
    engine().LoadScene("B");
    still_here = engine().activeSceneName() == "A";
  }
  // Static because the Loader itself is gone with scene A by the time the test reads it.
  static bool still_here;
};
bool Loader::still_here = false;

TEST_F(Scenes, LoadInsideAHandlerTakesEffectAfterIt) {
  e.RegisterScene("A", [](Engine& en) { en.CreateObject("L").AddComponent<Loader>(); });
  e.RegisterScene("B", [](Engine& en) { en.CreateObject("InB"); });
  e.LoadScene("A");
  // This pointer is good only while scene A is loaded, so it is not used after the call has run.
  auto* l = e.Find("L")->GetComponent<Loader>();
  l->Invoke("Go", 0.5f);
  // The call is due at 0.5 s: the first run stops short of it and the second, ending at 0.6 s,
  // passes it.
  e.RunFor(0.4);
  EXPECT_EQ(e.activeSceneName(), "A");
  e.RunFor(0.2);
  EXPECT_TRUE(Loader::still_here);
  EXPECT_EQ(e.activeSceneName(), "B");
  EXPECT_NE(e.Find("InB"), nullptr);
  // Indices follow the order of registration: A is 0 and B is 1.
  EXPECT_EQ(e.activeSceneIndex(), 1);
}

// Holds the value its start step sets; a press that came before it would see 0.
class Counter : public engine::Component {
  ENGINE_COMPONENT(Counter)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Counter::Bump>("Bump")};
    return ops;
  }
  // Sets the value before its optional side effects, which a scene function switches on through
  // the two pointers; null leaves them out.
  void Start() override {
    Trace("start " + gameObject().name());
    value = 10;
    if (destroy_on_start) engine().Destroy(*destroy_on_start);
    if (load_on_start) engine().LoadScene(load_on_start);
  }
  void Bump() {
    // Traces the value before raising it, so "bump 10" proves that the start step came first and
    // "bump 0" would prove the opposite.
    Trace("bump " + std::to_string(value));
    ++value;
  }
  int value = 0;
  GameObject* destroy_on_start = nullptr;
  const char* load_on_start = nullptr;
};

// A press may arrive between loading and the first frame. It has to run the waiting start steps
// first, and the frame that follows must not run them again: the value goes from 10 to 12 over two
// presses.
TEST_F(Scenes, PressBeforeTheFirstFrameMeetsTheStartedScene) {
  e.RegisterScene("Play", [](Engine& en) {
    auto& c = en.CreateObject("Counter").AddComponent<Counter>();
    en.CreateObject("Button").AddComponent<engine::Button>().Bind(c, "Bump");
  });
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "loaded asynchronously" : "loaded at once");
    trace.clear();
    if (async) {
      auto load = e.LoadSceneAsync("Play");
      // The limit on frames makes a load that never completes fail the check below instead of
      // hanging the test.
      for (int i = 0; i < 5 && !load->isDone; ++i) e.Step();
      ASSERT_TRUE(load->isDone);
      // Drops whatever the loading frames traced. The start step is still expected after this
      // point, so the frame that completes the load must not run it.
      trace.clear();
    } else {
      e.LoadScene("Play");
    }
    auto* b = e.Find("Button")->GetComponent<engine::Button>();
    ASSERT_TRUE(b->Press());
    ASSERT_TRUE(b->Press());  // the second one finds nothing left to start
    e.Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"start Counter", "bump 10", "bump 11"}));
    EXPECT_EQ(e.Find("Counter")->GetComponent<Counter>()->value, 12);
  }
}

// The press first runs the start step of Counter, which destroys the pressed button and asks for
// another scene. Press must cope with losing its own object halfway and call no binding
// afterwards.
TEST_F(Scenes, StartStepsRunByAPressMayDestroyTheButtonOrLoadAScene) {
  e.RegisterScene("Play", [](Engine& en) {
    auto& c = en.CreateObject("Counter").AddComponent<Counter>();
    auto& button = en.CreateObject("Button");
    button.AddComponent<engine::Button>().Bind(c, "Bump");
    // Set after both objects exist; this is early enough because no start step runs while the
    // scene function does.
    c.destroy_on_start = &button;
    c.load_on_start = "Next";
  });
  e.RegisterScene("Next", [](Engine& en) { en.CreateObject("InNext"); });
  e.LoadScene("Play");
  auto* b = e.Find("Button")->GetComponent<engine::Button>();
  EXPECT_FALSE(b->Press());  // its object went in the start step: the press is refused
  // The load asked for in the start step waits for the next frame, even though a press from
  // outside a frame triggered it.
  EXPECT_EQ(e.activeSceneName(), "Play");
  e.Step();
  EXPECT_EQ(e.activeSceneName(), "Next");
  // No bump follows the start step, so the refused press did not reach the counter.
  EXPECT_EQ(trace.back(), "start Counter");
}

TEST_F(Scenes, AsyncLoadCompletesOnALaterFrame) {
  e.RegisterScene("A", [](Engine& en) { en.CreateObject("InA"); });
  e.RegisterScene("B", [](Engine& en) { en.CreateObject("InB"); });
  e.LoadScene(0);
  auto load = e.LoadSceneAsync("B");
  EXPECT_FALSE(load->isDone);
  // One frame after the request the old scene is still active; the load may take up to three more.
  e.Step();
  EXPECT_EQ(e.activeSceneName(), "A");
  for (int i = 0; i < 3 && !load->isDone; ++i) e.Step();
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(e.activeSceneName(), "B");
  EXPECT_EQ(e.Find("InA"), nullptr);
}

// A bad name and an index beyond the single registered scene are both reported in the log without
// throwing, and the current scene stays.
TEST_F(Scenes, UnknownScenesAreLoggedAndNothingChanges) {
  e.RegisterScene("A", [](Engine& en) { en.CreateObject("InA"); });
  e.LoadScene("A");
  e.LoadScene("Nowhere");
  e.LoadScene(7);
  EXPECT_EQ(e.activeSceneName(), "A");
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "'Nowhere' is not in the scene list"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::kError, "No scene at build index 7"));
}

TEST(Transforms, ParentKeepsWorldPlaceOrLocalValues) {
  Engine e;
  auto& parent = e.CreateObject("P");
  parent.transform().set_position({10, 0, 0});
  // With this turn the parent's local X axis points along world -Z, and the scale doubles each
  // local length.
  parent.transform().set_eulerAngles({0, 90, 0});
  parent.transform().set_localScale({2, 2, 2});
  auto& child = e.CreateObject("C");
  child.transform().set_position({10, 0, 5});
  // Keeping the world place changes the local values: the world offset of 5 along Z becomes -2.5
  // along local X, and the local scale becomes 0.5 to cancel the parent's 2.
  child.transform().SetParent(&parent.transform(), true);
  const engine::Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  EXPECT_NEAR(child.transform().lossyScale().x, 1, 1e-5);
  // Without keeping the world place, the local values stay and the world place moves.
  auto& other = e.CreateObject("O");
  other.transform().set_localPosition({1, 0, 0});
  other.transform().SetParent(&parent.transform(), false);
  EXPECT_EQ(other.transform().localPosition(), (engine::Vec3{1, 0, 0}));
  // Local x = 1 is doubled by the scale and turned onto -Z, which gives z = -2.
  EXPECT_NEAR(other.transform().position().z, -2, 1e-4);
  // A turn about the local X axis by one degree per call.
  auto& wheel = e.CreateObject("W");
  for (int i = 0; i < 30; ++i) wheel.transform().Rotate({1, 0, 0});
  EXPECT_NEAR(wheel.transform().localEulerAngles().x, 30, 1e-3);
}

// The root list always holds exactly the live objects without a parent, each once, through any
// mix of making, parenting, unparenting, copying, destroying (also inside a frame, where the
// free waits for its end) and loading a scene with a survivor.
TEST(Transforms, RootListFollowsEveryParentChange) {
  Engine e;
  e.RegisterScene("Next", [](Engine& en) { en.CreateObject("Fresh"); });
  // A fixed seed repeats the same sequence, so a failure at some step can be reproduced.
  std::mt19937 rng(7);
  // May return null when there are no objects, or an object already destroyed but still listed;
  // the cases below test for both before using it.
  auto pick = [&]() -> engine::GameObject* {
    if (e.objects().empty()) return nullptr;
    return e.objects()[rng() % e.objects().size()].get();
  };
  // Works the roots out afresh from the object list and compares. Both sides are sorted because
  // order does not matter, and kept as vectors so that a root listed twice is caught.
  auto check = [&](int step) {
    std::vector<const engine::GameObject*> expected, listed(e.roots().begin(), e.roots().end());
    for (const auto& o : e.objects())
      if (!o->transform().parent()) expected.push_back(o.get());
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, expected) << "after step " << step;
  };
  for (int step = 0; step < 400; ++step) {
    // The two picks are independent and may be the same object.
    engine::GameObject* a = pick();
    engine::GameObject* b = pick();
    switch (rng() % 7) {
      case 0:
      case 1:
        e.CreateObject("N", a && !a->destroyed() ? &a->transform() : nullptr);
        break;
      case 2:  // parent a under b, unless that would make a loop
        if (a && b && !a->destroyed() && !b->destroyed()) {
          bool loop = false;
          // Walks up from b itself, so a picked together with itself counts as a loop, just as a
          // being an ancestor of b does.
          for (const engine::Transform* t = &b->transform(); t; t = t->parent())
            loop = loop || t == &a->transform();
          if (!loop) a->transform().SetParent(&b->transform(), rng() % 2 == 0);
        }
        break;
      case 3:
        if (a && !a->destroyed()) a->transform().SetParent(nullptr);
        break;
      case 4:
        if (a && !a->destroyed())
          e.Instantiate(*a, b && !b->destroyed() ? &b->transform() : nullptr);
        break;
      case 5:
        // The only case that does not ask whether the object is already destroyed, so a repeated
        // Destroy is allowed here.
        if (a) e.Destroy(*a);
        break;
      case 6:
        // Loads happen only at steps 6, 56, 106 and so on, and only if this case is drawn, which
        // leaves time for deep trees to grow in between.
        if (step % 50 == 6) {
          if (a && !a->destroyed()) e.DontDestroyOnLoad(*a);
          e.LoadScene("Next");
        }
        e.Step();
        break;
    }
    check(step);
    // A failed ASSERT inside the lambda returns from the lambda only, so the loop has to stop the
    // test itself.
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(e.roots().size(), 1u);
}

// Accepted addresses need the https scheme, in either case, followed by a host; one with a space
// or a semicolon is refused even though it begins correctly.
TEST(AppServices, OpensOnlyPlainHttpsAddresses) {
  engine::Log log;
  auto sink = std::make_shared<engine::MemoryLogSink>();
  log.AddSink(sink);
  engine::AppServices app(log);
  std::vector<std::string> opened;
  // Stands in for the system's opener: it records the address and reports success, so nothing is
  // really opened.
  app.set_opener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://example.com/app?id=1", true},
               {"HTTPS://example.com", true},
               {"http://example.com/plain", false},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"https://a.example/; rm -rf ~", false},
               {"https://", false},
               {"--help", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(app.OpenURL(c.url), c.ok) << c.url;
  // Of the nine cases two reach the opener, and the seven refused leave one log line each.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(sink->lines().size(), 7u);
}

}  // namespace
