// The sandbox's advert UI when the screen changes size: banners, shown or hidden, and the
// full-screen advert stand where they would had they been built at the new size.
#include <gtest/gtest.h>

#include <string>

#include "ads/ad_sandbox.h"
#include "platform/engine.h"

namespace {

// Width and height are in pixels. At 160 dpi one pixel is one density-independent pixel, so 780 x
// 1520 at 320 dpi measures 390 x 760 of them.
struct Size {
  int w, h;
  float dpi;
};

// An engine with one empty scene and its sandbox. The size is set before the scene loads, so
// nothing is ever built at another size.
struct Network {
  explicit Network(Size size) {
    e.set_fixed_step(1.0 / 60.0);
    e.RegisterScene("A", [](engine::Engine&) {});
    Resize(size);
    e.LoadScene("A");
  }
  // Only changes the screen's values; the tests step a frame afterwards before they look at the
  // advert UI.
  void Resize(Size size) {
    e.screen().SetSize(size.w, size.h);
    e.screen().dpi = size.dpi;
  }
  // A banner asked for and loaded.
  std::shared_ptr<engine::BannerView> Banner(engine::AdSize ad, engine::AdPosition at) {
    auto b = box.display().CreateBannerView("unit", ad, at);
    b->LoadAd({});
    // The extra 0.1 s carries the run past the load time, so the banner is up on return.
    e.RunFor(box.settings().loadSeconds + 0.1);
    return b;
  }
  // Gives an empty string when the banner, its label or the text component is missing, so callers
  // need no null checks.
  std::string Label() {
    engine::GameObject* root = e.Find("Test Banner");
    engine::Transform* t = root ? root->transform().Find("Label") : nullptr;
    const auto* text = t ? t->gameObject().GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "";
  }

  engine::Engine e;
  // Must stay declared after the engine: members are initialised in declaration order, and this
  // one is bound to it.
  engine::AdSandbox& box = engine::AdSandbox::Of(e);
};

TEST(AdSandboxResize, ABannerStandsWhereOneBuiltAtTheNewSizeStands) {
  struct Case {
    const char* name;
    engine::AdSize ad;
    engine::AdPosition at;
    Size from, to;
    bool hiddenMeanwhile;  // hidden before the change and shown again after it
  };
  const Case cases[] = {
      {"smart banner, window shorter",
       engine::AdSize::SmartBanner(),
       engine::AdPosition::kTop,
       {540, 960, 160},
       {540, 860, 160},
       false},
      {"smart banner turned to landscape (a lower band)",
       engine::AdSize::SmartBanner(),
       engine::AdPosition::kTop,
       {540, 960, 160},
       {960, 540, 160},
       false},
      {"smart banner, density doubled",
       engine::AdSize::SmartBanner(),
       engine::AdPosition::kTop,
       {390, 844, 160},
       {780, 1520, 320},
       false},
      {"fixed banner at the bottom",
       engine::AdSize::Banner(),
       engine::AdPosition::kBottom,
       {540, 960, 160},
       {960, 540, 160},
       false},
      {"hidden during the change",
       engine::AdSize::SmartBanner(),
       engine::AdPosition::kTop,
       {540, 960, 160},
       {960, 540, 160},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference: a second engine that has had the target size from the start, so no expected
    // pixels are written into the cases.
    Network fresh(c.to);
    fresh.Banner(c.ad, c.at);
    const engine::Rect band = fresh.e.screen().bannerArea;
    // Without a real band here, the comparison below could pass with no banner on either side.
    ASSERT_GT(band.height, 0);

    Network resized(c.from);
    auto banner = resized.Banner(c.ad, c.at);
    if (c.hiddenMeanwhile) banner->Hide();
    resized.Resize(c.to);
    resized.e.Step();
    if (c.hiddenMeanwhile) {
      EXPECT_EQ(resized.e.screen().bannerArea, engine::Rect{}) << "a hidden banner takes no band";
      // Loading again is what brings the hidden banner back, now at the new size.
      banner->LoadAd({});
      resized.e.RunFor(resized.box.settings().loadSeconds + 0.1);
    }
    EXPECT_EQ(resized.e.screen().bannerArea, band);
    EXPECT_EQ(resized.box.banners().at(0).area, fresh.box.banners().at(0).area);
    EXPECT_EQ(resized.Label(), fresh.Label());
  }
}

TEST(AdSandboxResize, TheFullScreenAdvertSpansTheNewScreen) {
  Network n({540, 960, 160});
  n.box.video().Initialize("game", true);
  // The video has to be loaded first, since showing one that is not ready fails without an advert.
  n.e.RunFor(n.box.settings().loadSeconds + 0.1);
  n.box.video().Show("video", {});
  ASSERT_NE(n.e.Find("Test Advert"), nullptr);
  n.Resize({960, 540, 160});
  n.e.Step();
  const auto* canvas = n.e.Find("Test Advert")->GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->referenceResolution, (engine::Vec2{960, 540}));
  // With the reference equal to the screen, one canvas unit is one pixel.
  EXPECT_FLOAT_EQ(canvas->ScaleFor(960, 540), 1);
  // Its lines keep their margins across the wider canvas.
  const auto* title = n.e.Find("Test Advert")->transform().Find("Title");
  ASSERT_NE(title, nullptr);
  const auto* rect = title->gameObject().GetComponent<engine::RectTransform>();
  // A title that stretches with its parent gives 960 - 32 = 928; one fixed for the old width would
  // stay at 540 - 32 = 508.
  EXPECT_FLOAT_EQ(rect->Resolve({0, 0, 960, 540}).width, 960 - 32);
}

}  // namespace
