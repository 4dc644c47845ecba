// A copy made from a template points into itself: references that the template's components
// hold to the template's own objects, transforms and components are turned to the copy's;
// references to anything outside stay.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace {

class Panel : public engine::Component {
  ENGINE_COMPONENT(Panel)
 public:
  engine::Transform* closeSpot = nullptr;    // a child of the template
  engine::GameObject* body = nullptr;        // another child
  engine::Text* title = nullptr;             // a component of a child
  engine::Transform* worldAnchor = nullptr;  // outside the template
  std::vector<engine::Transform*> corners;   // children and one outsider
  int closes = 0;
  void Close() { ++closes; }
  std::span<const engine::Operation> Operations() const override {
    static const engine::Operation ops[] = {engine::Op<&Panel::Close>("Close")};
    return ops;
  }
  void RemapReferences(const engine::CopyMap& map) override {
    map.Remap(closeSpot);
    map.Remap(body);
    map.Remap(title);
    map.Remap(worldAnchor);
    map.Remap(corners);
  }
};

TEST(Instantiate, ACopyPointsIntoItselfAndOutsideReferencesStay) {
  engine::Engine e;
  engine::GameObject& outside = e.CreateObject("Anchor");
  engine::GameObject& tpl = e.CreateObject("Dialog");
  Panel& panel = tpl.AddComponent<Panel>();
  engine::GameObject& spot = e.CreateObject("CloseSpot", &tpl.transform());
  engine::GameObject& body = e.CreateObject("Body", &tpl.transform());
  engine::GameObject& caption = e.CreateObject("Caption", &body.transform());
  engine::Button& close = spot.AddComponent<engine::Button>();
  close.Bind(panel, "Close");
  panel.closeSpot = &spot.transform();
  panel.body = &body;
  panel.title = &caption.AddComponent<engine::Text>();
  panel.worldAnchor = &outside.transform();
  panel.corners = {&spot.transform(), &outside.transform(), &caption.transform()};

  engine::GameObject& copy = e.Instantiate(tpl);
  Panel& p = *copy.GetComponent<Panel>();
  engine::Transform& copy_spot = *copy.transform().GetChild(0);
  engine::Transform& copy_body = *copy.transform().GetChild(1);
  engine::Transform& copy_caption = *copy_body.GetChild(0);
  EXPECT_EQ(p.closeSpot, &copy_spot);
  EXPECT_EQ(p.body, &copy_body.gameObject());
  EXPECT_EQ(p.title, copy_caption.gameObject().GetComponent<engine::Text>());
  EXPECT_EQ(p.worldAnchor, &outside.transform());
  EXPECT_EQ(p.corners,
            (std::vector<engine::Transform*>{&copy_spot, &outside.transform(), &copy_caption}));

  // The copy's button closes the copy; the template's still closes the template.
  engine::Button& copy_close = *copy_spot.gameObject().GetComponent<engine::Button>();
  ASSERT_EQ(copy_close.bindings().size(), 1u);
  EXPECT_EQ(copy_close.bindings()[0].target, &p);
  ASSERT_TRUE(copy_close.Press());
  EXPECT_EQ(p.closes, 1);
  EXPECT_EQ(panel.closes, 0);
  EXPECT_EQ(close.bindings()[0].target, &panel);
  EXPECT_EQ(panel.closeSpot, &spot.transform());
}

}  // namespace
