// UI layout and hit testing without a window: where a button lands for a window size and safe
// area, and which presses reach it.
#include "frontend/ui_layout.h"

#include <gtest/gtest.h>

#include "content/kit.h"
#include "platform/engine.h"

namespace {

using engine::Rect;

// Checks where UI pieces land and which piece takes a press, with no window or renderer. Each test
// builds a small scene in a real engine, sets the screen size and asks for a fresh list of
// laid-out items. Hit testing works on that list alone, so a scene change counts only once the
// layout has been made again. Presses that get through run an operation on the counter component,
// whose totals show whether it ran and how often.
class Counter : public engine::Component {
  ENGINE_COMPONENT(Counter)
 public:
  std::span<const engine::Operation> Operations() const override {
    // Static because the returned span only points at the array, which has to outlive the call.
    static const engine::Operation ops[] = {engine::Op<&Counter::Hit>("Hit"),
                                            engine::Op<&Counter::BtnPause>("BtnPause")};
    return ops;
  }
  void Hit() { ++hits; }
  void BtnPause() { ++pauses; }
  int hits = 0;
  int pauses = 0;
};

// A canvas with one button near the bottom, as the HUD's upgrade buttons sit.
struct Hud {
  engine::Engine e;
  // These point at objects that live in e; the fixture frees none of them.
  Counter* counter = nullptr;
  engine::GameObject* canvas = nullptr;
  engine::Button* button = nullptr;

  Hud() {
    counter = &e.CreateObject("Target").AddComponent<Counter>();
    canvas = &content::UiCanvas(e, "HUD");
    button = &content::UiButton(
        e, "Btn", &canvas->transform(), content::At({0.5f, 0}, {0, 190}, {320, 250}),
        content::palette::kButtonBlue, "GO", *counter, engine::Ref<&Counter::Hit>);
    Settle();
  }
  // Frames past the tap guard of UI that has just been made, as a player's first tap comes.
  void Settle() {
    // The end is fixed once, before the loop. The guard is a length of time, so the number of
    // frames follows from the step size.
    const double end = e.time().unscaledTime() + engine::kDialogTapGuardSeconds;
    while (e.time().unscaledTime() < end) e.Step();
  }
  // Every call lays the UI out anew, so no caller sees items from before a change. The default
  // time of 100 s lies far past the few frames a test runs, so a press made earlier in the test no
  // longer shrinks the rectangle.
  std::vector<frontend::UiItem> Layout(double now = 100) {
    std::vector<frontend::UiItem> items;
    frontend::LayoutUi(e, e.screen(), now, items);
    return items;
  }
  // Looks for the item that belongs to the button's own object and carries an image, which is its
  // face and not its label.
  Rect ButtonRect() {
    for (const auto& item : Layout())
      if (item.object == &button->gameObject() && item.image) return item.rect;
    // Records the failure without leaving, because gtest's fatal checks need a function that
    // returns void.
    ADD_FAILURE() << "the button was not laid out";
    return {};
  }
  // One layout finds the rectangle and a second takes the press. At 540x960 the rectangle {190,
  // 32.5, 160, 125} gives a press at (270, 95).
  bool PressCentre() {
    const Rect r = ButtonRect();
    return frontend::PressAt(Layout(), r.x + r.width / 2, r.y + r.height / 2);
  }
};

// The tolerance is there because the expected values are rounded, such as 196.6667 for 196.666...
void ExpectRect(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.x, b.x, 0.01f);
  EXPECT_NEAR(a.y, b.y, 0.01f);
  EXPECT_NEAR(a.width, b.width, 0.01f);
  EXPECT_NEAR(a.height, b.height, 0.01f);
}

// The scale is the smaller of width/1080 and height/1920 of the safe area. For {0, 40, 540, 880}
// that is min(0.5, 0.4583), so the button is 320 * 0.4583 = 146.67 wide, is centred on x = 270 and
// starts at 40 + 65 * 0.4583 = 69.79.
TEST(UiLayout, ButtonRectFollowsWindowAndSafeArea) {
  struct Case {
    const char* what;
    int w, h;
    Rect safe;  // empty: the whole window
    // Window pixels, with y counted upwards from the bottom edge. Spare height stays above: with
    // the left cut the scale is 480/1080 = 0.4444 and y is 65 * 0.4444 = 28.89, not half of the
    // spare height more.
    Rect expected;
  } cases[] = {
      {"reference size", 1080, 1920, {}, {380, 65, 320, 250}},
      {"half size", 540, 960, {}, {190, 32.5f, 160, 125}},
      // The whole reference canvas fits the safe area, in a column of its own shape.
      {"safe area above a home bar",
       540,
       960,
       {0, 40, 540, 880},
       {196.6667f, 69.7917f, 146.6667f, 114.5833f}},
      {"safe area cut at the left",
       540,
       960,
       {60, 0, 480, 960},
       {228.8889f, 28.8889f, 142.2222f, 111.1111f}},
      {"square window: a portrait column in the middle",
       1080,
       1080,
       {},
       {450, 36.5625f, 180, 140.625f}},
      {"landscape window", 960, 540, {}, {435, 18.28125f, 90, 70.3125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hud hud;
    hud.e.screen().SetSize(c.w, c.h);
    if (c.safe.width > 0) hud.e.screen().safeArea = c.safe;
    ExpectRect(hud.ButtonRect(), c.expected);
  }
}

TEST(UiLayout, PressAtTheCentreRunsTheBoundOperation) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  EXPECT_TRUE(hud.PressCentre());
  EXPECT_EQ(hud.counter->hits, 1);
  // Just outside the rectangle: nothing.
  const Rect r = hud.ButtonRect();
  // One pixel left of the edge at mid height, then one pixel above the top edge; the count must
  // stay at the one earlier hit.
  EXPECT_FALSE(frontend::PressAt(hud.Layout(), r.x - 1, r.y + r.height / 2));
  EXPECT_FALSE(frontend::PressAt(hud.Layout(), r.x + r.width / 2, r.y + r.height + 1));
  EXPECT_EQ(hud.counter->hits, 1);
}

TEST(UiLayout, PressesThatMustNotReachTheButton) {
  struct Case {
    const char* what;
    void (*setup)(Hud&);
  } cases[] = {
      {"not interactable", [](Hud& h) { h.button->interactable = false; }},
      {"covered by a later panel",
       [](Hud& h) {
         // Added after the button under the same parent, so it is drawn above it. Being half
         // transparent does not let the press through.
         content::UiImage(h.e, "Panel", &h.canvas->transform(), content::Fill(), {0, 0, 0, 0.5f});
       }},
      {"covered by a canvas with a higher sorting order",
       [](Hud& h) {
         auto& top = content::UiCanvas(h.e, "Popup", 20);
         content::UiImage(h.e, "Dim", &top.transform(), content::Fill(), {0, 0, 0, 0.5f});
       }},
      {"inside an inactive subtree", [](Hud& h) { h.button->gameObject().SetActive(false); }},
      {"canvas inactive", [](Hud& h) { h.canvas->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hud hud;
    hud.e.screen().SetSize(540, 960);
    // Measured before the setup runs, because an inactive button is not laid out and would have no
    // rectangle to aim at.
    const Rect r = hud.ButtonRect();
    c.setup(hud);
    hud.e.Step();
    EXPECT_FALSE(frontend::PressAt(hud.Layout(), r.x + r.width / 2, r.y + r.height / 2));
    // Checked besides the return value, so an operation that ran although the press was reported
    // as missed would still show.
    EXPECT_EQ(hud.counter->hits, 0);
  }
}

TEST(UiLayout, ALaterCanvasWithALowerOrderDoesNotCover) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  // Made after the HUD but ordered below it: the sorting order decides between canvases, not the
  // order of creation.
  auto& back = content::UiCanvas(hud.e, "Backdrop", -5);
  content::UiImage(hud.e, "Sky", &back.transform(), content::Fill(), {0.2f, 0.4f, 0.9f, 1});
  hud.e.Step();
  EXPECT_TRUE(hud.PressCentre());
  EXPECT_EQ(hud.counter->hits, 1);
}

TEST(UiLayout, ImagesInsideAButtonPressTheButton) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  // An icon over the button's face, and the label: both belong to the button.
  content::UiImage(hud.e, "Icon", &hud.button->transform(), content::Fill(20, 20, 20, 20),
                   {1, 1, 1, 1});
  // The icon was made after the constructor's wait, so the tap guard is waited out again before
  // pressing.
  hud.Settle();
  EXPECT_TRUE(hud.PressCentre());
  EXPECT_EQ(hud.counter->hits, 1);
}

TEST(UiLayout, ABlockedPanelCanHoldItsOwnButtons) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  const Rect r = hud.ButtonRect();
  auto& panel =
      content::UiImage(hud.e, "Panel", &hud.canvas->transform(), content::Fill(), {0, 0, 0, 0.5f});
  // Same anchor, offset and size as the first button, and the panel fills the canvas, so both
  // buttons share one rectangle and only the draw order can tell them apart.
  auto& other = content::UiButton(
      hud.e, "Claim", &panel.transform(), content::At({0.5f, 0}, {0, 190}, {320, 250}),
      content::palette::kButtonGreen, "CLAIM", *hud.counter, engine::Ref<&Counter::BtnPause>);
  hud.e.Step();
  // HitTest only looks up the button and runs nothing, so one step is enough here and no tap guard
  // has to pass.
  EXPECT_EQ(frontend::HitTest(hud.Layout(), r.x + r.width / 2, r.y + r.height / 2), &other);
}

// In a landscape window the UI keeps to a portrait column, but a dialog's backdrop dims the
// whole window; a plain filled panel and the dialog's own window stay in the column.
TEST(UiLayout, ADialogDimsTheWholeWindowBesideThePortraitColumn) {
  Hud hud;
  hud.e.screen().SetSize(960, 540);
  auto& plain =
      content::UiImage(hud.e, "Plain", &hud.canvas->transform(), content::Fill(), {0, 0, 0, 0.2f});
  auto& dim =
      content::UiImage(hud.e, "Dim", &hud.canvas->transform(), content::Fill(), {0, 0, 0, 0.5f});
  // The Dialog component is the only thing that sets this image's layout apart from the plain one;
  // both use the same fill.
  dim.gameObject().AddComponent<engine::Dialog>();
  auto& box = content::UiImage(hud.e, "Window", &dim.transform(),
                               content::At({0.5f, 0.5f}, {0, 0}, {600, 400}), {1, 1, 1, 1});
  hud.e.Step();
  Rect plain_rect, dim_rect, box_rect;
  for (const auto& item : hud.Layout()) {
    if (!item.image) continue;
    if (item.object == &plain.gameObject()) plain_rect = item.rect;
    if (item.object == &dim.gameObject()) dim_rect = item.rect;
    if (item.object == &box.gameObject()) box_rect = item.rect;
  }
  // The scale is 540/1920 = 0.28125, so the column is 1080 * 0.28125 = 303.75 wide, from x = 328.1
  // to 631.9.
  EXPECT_LT(plain_rect.width, 960 * 0.5f) << "the column is narrower than the window";
  ExpectRect(dim_rect, {0, 0, 960, 540});
  EXPECT_GE(box_rect.x, plain_rect.x);
  EXPECT_LE(box_rect.x + box_rect.width, plain_rect.x + plain_rect.width + 0.01f);
  // A tap beside the column lands on the dim, not on the game behind it.
  const std::vector<frontend::UiItem> items = hud.Layout();
  // The result points into items, so the list is kept in a variable that outlives it. x = 20 lies
  // well left of the column.
  const frontend::UiItem* top = frontend::TopItemAt(items, 20, 270);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->object, &dim.gameObject());
}

TEST(UiLayout, PressFeedbackShrinksAndDarkensBriefly) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  const Rect before = hud.ButtonRect();
  ASSERT_TRUE(hud.PressCentre());
  // Feedback is timed from this moment, so the layouts below are asked for at times relative to
  // it, without stepping the engine.
  const double pressed = hud.button->lastPressTime;
  auto find = [&](double now) {
    for (const auto& item : hud.Layout(now))
      if (item.object == &hud.button->gameObject() && item.image) return item;
    return frontend::UiItem{};
  };
  const frontend::UiItem during = find(pressed + 0.01);
  EXPECT_LT(during.rect.width, before.width);
  EXPECT_LT(during.tint, 1.0f);
  // The centre must not move: the face shrinks evenly from all sides.
  EXPECT_NEAR(during.rect.x + during.rect.width / 2, before.x + before.width / 2, 0.01f);
  const frontend::UiItem after = find(pressed + frontend::kPressFeedbackSeconds + 0.05);
  ExpectRect(after.rect, before);
  EXPECT_EQ(after.tint, 1.0f);
}

TEST(UiLayout, FindsThePauseButtonByItsOperation) {
  Hud hud;
  // The HUD's own button is bound to Hit, so nothing matches yet. The search goes by the
  // operation's name, not by the object's name, which is "Pause" below.
  EXPECT_EQ(frontend::FindBoundButton(hud.Layout(), "BtnPause"), nullptr);
  auto& pause = content::UiButton(
      hud.e, "Pause", &hud.canvas->transform(), content::At({1, 1}, {-80, -80}, {100, 100}),
      content::palette::kOrange, "II", *hud.counter, engine::Ref<&Counter::BtnPause>);
  hud.e.Step();
  EXPECT_EQ(frontend::FindBoundButton(hud.Layout(), "BtnPause"), &pause);
  pause.gameObject().SetActive(false);
  EXPECT_EQ(frontend::FindBoundButton(hud.Layout(), "BtnPause"), nullptr);
}

TEST(UiLayout, FilledImagesAndTextsAreLaidOutInDrawOrder) {
  Hud hud;
  hud.e.screen().SetSize(540, 960);
  const auto items = hud.Layout();
  // The button's image, then its label on top of it.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(items[0].image, nullptr);
  EXPECT_NE(items[1].text, nullptr);
  // The label knows its button but is no hit target itself, so a press on the text is taken by the
  // image beneath it.
  EXPECT_EQ(items[1].button, hud.button);
  EXPECT_FALSE(items[1].hit_target);
}

}  // namespace

namespace {

// A number pinned to the world stands, centred, where the camera sees its point, and is left
// out while the point is behind the camera; pieces without a pin stay where they are.
TEST(UiLayout, PinnedPiecesStandOverTheirPointOfTheWorld) {
  engine::Engine e;
  auto& canvas = content::UiCanvas(e, "HUD");
  auto& pinned = content::UiText(e, "Number", &canvas.transform(),
                                 content::At({0.5f, 0.5f}, {0, 0}, {200, 80}), "+$0.10", 40);
  // Kept by reference so that each case can move the same anchor to its own point.
  auto& anchor = pinned.gameObject().AddComponent<engine::WorldAnchor>();
  content::UiText(e, "Still", &canvas.transform(), content::At({0, 0}, {100, 100}, {200, 80}), "x",
                  40);
  e.screen().SetSize(540, 960);
  // Looking straight along +z from the origin.
  const frontend::UiCamera camera{{0, 0, 0}, engine::Quat::FromEuler({0, 0, 0}), 60, 0.3f, 400};
  struct Case {
    const char* name;
    engine::Vec3 point;
    bool shown;
    float cx, cy;  // expected centre, window pixels
  };
  // Half the view height at distance 10 is 10 * tan(30°) = 5.7735, which maps to 480 pixels. The
  // point (2, 3, 10) thus lands at 270 + 2 / 5.7735 * 480 = 436.3 and 480 + 3 / 5.7735 * 480 =
  // 729.4.
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, true, 270, 480},
      {"up and right",
       {2, 3, 10},
       true,
       270 + 2 / (10 * 0.57735f) * 270 * (960.0f / 540),
       480 + 3 / (10 * 0.57735f) * 480},
      {"behind", {0, 0, -5}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    anchor.point = c.point;
    std::vector<frontend::UiItem> items;
    frontend::LayoutUi(e, e.screen(), 0, items);
    // Copied, because the next call changes the list in place. The unpinned text was made last, so
    // it stays at the back even when the pinned one is dropped.
    const engine::Rect still_before = items.back().rect;
    frontend::PlaceOverWorld(items, camera, 540, 960);
    // Searched only after placing, since removing an item would leave earlier pointers into the
    // vector invalid.
    const frontend::UiItem* number = nullptr;
    for (const auto& item : items)
      if (item.text == &pinned) number = &item;
    ASSERT_EQ(number != nullptr, c.shown);
    EXPECT_EQ(items.back().rect.x, still_before.x);
    // The case behind the camera ends here, its absence already checked.
    if (!number) continue;
    EXPECT_NEAR(number->rect.x + number->rect.width / 2, c.cx, 1.0f);
    EXPECT_NEAR(number->rect.y + number->rect.height / 2, c.cy, 1.0f);
  }
}

}  // namespace
