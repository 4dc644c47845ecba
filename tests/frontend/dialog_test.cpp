// Dialogs show one at a time, and a dialog just shown ignores taps for a moment: two dialogs
// never cover each other's buttons, and a tap meant for what was there before cannot land on
// the dialog that has just come up.
#include <gtest/gtest.h>

#include "content/kit.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"

namespace {

class Counter : public engine::Component {
  ENGINE_COMPONENT(Counter)
 public:
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Counter::A>("A"),
                                            engine::Op<&Counter::B>("B")};
    return ops;
  }
  void A() { ++a; }
  void B() { ++b; }
  int a = 0, b = 0;
};

// Two dialogs, each a dimmed screen with one button at the very same place.
struct TwoDialogs {
  engine::Engine e;
  Counter* counter = nullptr;
  engine::GameObject* first = nullptr;
  engine::GameObject* second = nullptr;

  TwoDialogs() {
    counter = &e.CreateObject("Target").AddComponent<Counter>();
    auto& canvas = content::UiCanvas(e, "Canvas");
    first = &Make(canvas, "First", "A", engine::Ref<&Counter::A>);
    second = &Make(canvas, "Second", "B", engine::Ref<&Counter::B>);
    e.Step();
  }
  engine::GameObject& Make(engine::GameObject& canvas, const char* name, const char* label,
                           engine::OperationRef op) {
    auto& dim = content::UiImage(e, name, &canvas.transform(), content::Fill(), {0, 0, 0, 0.5f});
    dim.gameObject().AddComponent<engine::Dialog>();
    content::UiButton(e, std::string("Btn") + label, &dim.transform(),
                      content::At({0.5f, 0.5f}, {0, 0}, {400, 200}), content::palette::kButtonBlue,
                      label, *counter, op);
    dim.gameObject().SetActive(false);
    return dim.gameObject();
  }
  engine::Dialog& DialogOf(engine::GameObject& o) { return *o.GetComponent<engine::Dialog>(); }
  engine::Button& ButtonOf(engine::GameObject& o) {
    return *o.GetComponentInChildren<engine::Button>();
  }
  // A tap in the middle of the window, where both buttons sit.
  bool Tap() {
    std::vector<frontend::UiItem> items;
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), items);
    return frontend::PressAt(items, static_cast<float>(e.screen().width) / 2,
                             static_cast<float>(e.screen().height) / 2);
  }
  bool LaidOut(const engine::GameObject& o) {
    std::vector<frontend::UiItem> items;
    frontend::LayoutUi(e, e.screen(), e.time().unscaledTime(), items);
    for (const auto& item : items)
      if (item.object == &o) return true;
    return false;
  }
  void Wait(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) e.Step(1.0 / 60);
  }
};

TEST(Dialogs, ASecondDialogWaitsUntilTheFirstCloses) {
  TwoDialogs d;
  d.first->SetActive(true);
  d.Wait(1);
  d.second->SetActive(true);  // active as its owner made it, but not on screen yet
  EXPECT_TRUE(d.DialogOf(*d.first).shown());
  EXPECT_FALSE(d.DialogOf(*d.second).shown());
  EXPECT_FALSE(d.LaidOut(*d.second));
  EXPECT_FALSE(d.ButtonOf(*d.second).Press()) << "a waiting dialog's button cannot be pressed";
  EXPECT_TRUE(d.Tap());
  EXPECT_EQ(d.counter->a, 1);
  EXPECT_EQ(d.counter->b, 0);

  d.first->SetActive(false);
  EXPECT_TRUE(d.DialogOf(*d.second).shown());
  EXPECT_TRUE(d.LaidOut(*d.second));
  d.Wait(0.5);
  EXPECT_TRUE(d.Tap());
  EXPECT_EQ(d.counter->b, 1);
}

TEST(Dialogs, OneThatOpensOverShowsAtOnceAndTheOtherComesBack) {
  TwoDialogs d;
  d.DialogOf(*d.second).opensOver = true;
  d.first->SetActive(true);
  d.Wait(1);
  d.second->SetActive(true);
  EXPECT_TRUE(d.DialogOf(*d.second).shown());
  EXPECT_FALSE(d.DialogOf(*d.first).shown());
  EXPECT_FALSE(d.LaidOut(*d.first)) << "the covered dialog is not drawn under the new one";
  d.second->SetActive(false);
  EXPECT_TRUE(d.DialogOf(*d.first).shown());
  EXPECT_FALSE(d.DialogOf(*d.first).takesTaps()) << "back on screen: the guard starts again";
}

TEST(Dialogs, AFreshlyShownDialogIgnoresTapsForItsFirstMoment) {
  struct Case {
    double after;
    bool taken;
  } cases[] = {{0, false}, {0.2, false}, {0.35, false}, {0.45, true}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    TwoDialogs d;
    d.first->SetActive(true);
    d.Wait(c.after);
    EXPECT_EQ(d.Tap(), c.taken);
    EXPECT_EQ(d.counter->a, c.taken ? 1 : 0);
    // A press by code (the bot, a test) is meant, and is not held back.
    EXPECT_TRUE(d.ButtonOf(*d.first).Press());
  }
}

TEST(Dialogs, TheNextInLineStartsItsGuardWhenItComesOnScreen) {
  TwoDialogs d;
  d.first->SetActive(true);
  d.second->SetActive(true);
  d.Wait(2);  // the second has waited long, but has not been seen
  d.first->SetActive(false);
  EXPECT_FALSE(d.Tap()) << "a tap that closed the first must not press the second";
  d.Wait(0.45);
  EXPECT_TRUE(d.Tap());
  EXPECT_EQ(d.counter->b, 1);
}

TEST(Dialogs, ADisabledDialogComponentMakesAPlainPanel) {
  TwoDialogs d;
  d.first->SetActive(true);
  d.DialogOf(*d.second).set_enabled(false);
  d.second->SetActive(true);
  EXPECT_TRUE(d.LaidOut(*d.second));
  EXPECT_TRUE(d.ButtonOf(*d.second).Press());
}

TEST(Dialogs, ALoadedSceneStartsWithNoDialogOpen) {
  TwoDialogs d;
  d.e.RegisterScene("Next", [](engine::Engine&) {});
  d.first->SetActive(true);
  d.second->SetActive(true);
  d.e.LoadScene("Next");
  EXPECT_TRUE(d.e.dialogs().open().empty());
}

}  // namespace
