// Buttons and delayed calls bound by member pointer: the binding takes the name the class
// registered (the bot, the lint and the UI dump read it), a press calls the entry found when it
// was bound, and a member function the class never registered is refused at once.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace {

class Panel : public engine::Component {
  ENGINE_COMPONENT(Panel)
 public:
  std::span<const engine::Operation> Operations() const override {
    // Registered under a name of its own, as "OfferNewTown" is for NewTown::Offer.
    static const engine::Operation ops[] = {engine::Op<&Panel::Shut>("Close"),
                                            engine::Op<&Panel::Open>("Open")};
    return ops;
  }
  void Shut() { ++shut; }
  void Open() { ++opened; }
  // Left out of the table, as a function renamed or added without registering it would be.
  void Forgotten() { ++forgotten; }
  int shut = 0, opened = 0, forgotten = 0;
};

struct Scene {
  engine::Engine e;
  Panel& panel = e.CreateObject("Panel").AddComponent<Panel>();
  engine::Button& button = e.CreateObject("Button").AddComponent<engine::Button>();
};

TEST(BindByMember, TakesTheRegisteredNameAndCallsThatEntry) {
  struct Case {
    engine::OperationRef op;
    const char* name;
    int Panel::*count;
  } cases[] = {{engine::Ref<&Panel::Shut>, "Close", &Panel::shut},
               {engine::Ref<&Panel::Open>, "Open", &Panel::opened}};
  for (const Case& c : cases) {
    Scene s;
    s.button.Bind(s.panel, c.op);
    ASSERT_EQ(s.button.bindings().size(), 1u);
    EXPECT_EQ(s.button.bindings()[0].operation, c.name);
    EXPECT_EQ(s.panel.FindOperation(c.op), s.panel.FindOperation(c.name)) << c.name;
    s.e.Step();
    EXPECT_TRUE(s.button.Press());
    EXPECT_EQ(s.panel.*c.count, 1) << c.name;
    EXPECT_EQ(s.panel.shut + s.panel.opened, 1) << c.name << ": one entry called, once";
  }
}

TEST(BindByMember, RefusesAMemberTheClassDidNotRegister) {
  Scene s;
  try {
    s.button.Bind(s.panel, engine::Ref<&Panel::Forgotten>);
    FAIL() << "an unregistered member function was bound";
  } catch (const std::logic_error& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("Panel has no operation for"), std::string::npos) << what;
    EXPECT_NE(what.find("Panel::Forgotten: add it"), std::string::npos) << what;
    EXPECT_NE(what.find("add it to Panel::Operations()"), std::string::npos) << what;
  }
  EXPECT_TRUE(s.button.bindings().empty());
  EXPECT_THROW(s.panel.Invoke(engine::Ref<&Panel::Forgotten>, 1.0f), std::logic_error);
  EXPECT_FALSE(s.panel.IsInvoking("Forgotten"));
  s.e.RunFor(2);
  EXPECT_EQ(s.panel.forgotten, 0);
}

TEST(BindByMember, ADelayedCallRunsTheRegisteredOperationOnceAtItsTime) {
  Scene s;
  s.panel.Invoke(engine::Ref<&Panel::Shut>, 1.0f);
  EXPECT_TRUE(s.panel.IsInvoking("Close"));
  s.e.RunFor(0.9);
  EXPECT_EQ(s.panel.shut, 0);
  s.e.RunFor(0.2);
  EXPECT_EQ(s.panel.shut, 1);
  s.e.RunFor(2);
  EXPECT_EQ(s.panel.shut, 1);
}

// A template's copy keeps its bindings, pointed at the copy's own target.
TEST(BindByMember, ACopyPressesItsOwnTarget) {
  engine::Engine e;
  auto& root = e.CreateObject("Template");
  auto& panel = root.AddComponent<Panel>();
  auto& button = e.CreateObject("Button", &root.transform()).AddComponent<engine::Button>();
  button.Bind(panel, engine::Ref<&Panel::Open>);
  engine::GameObject& copy = e.Instantiate(root);
  e.Step();
  auto* copied = copy.GetComponentInChildren<engine::Button>();
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied, &button);
  EXPECT_TRUE(copied->Press());
  EXPECT_EQ(copy.GetComponent<Panel>()->opened, 1);
  EXPECT_EQ(panel.opened, 0);
}

}  // namespace
