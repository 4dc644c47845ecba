// Signals: receivers in connection order, connections that end with their receiver, and the
// missing-receiver report that matches a missing manager's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/signal.h"

namespace {

// Shared by every receiver in these tests, so the order of its entries is the order of delivery
// across objects. The fixture clears it before each test.
std::vector<std::string> heard;

class Ear : public engine::Component {
  ENGINE_COMPONENT(Ear)
 public:
  std::string tag;
  // Tag and number run together: tag "b" hearing 7 adds "b7".
  void Hear(int n) { heard.push_back(tag + std::to_string(n)); }
};

class Announcer : public engine::Component {
  ENGINE_COMPONENT(Announcer)
 public:
  // The text given here is what the missing-receiver report names.
  engine::Signal<int> said{"Ear.instance"};
  bool checked = false;
  // Emits only if Check finds a receiver, and keeps the answer in `checked` so a test can see
  // which way it went.
  void Say() {
    checked = said.Check(*this, "Say");
    if (checked) said.Emit(7);
  }
  // No Check first: with no receiver, EmitOrFault itself must report and stop the operation.
  void Insist() { said.EmitOrFault(8); }
  std::span<const engine::Operation> Operations() const override {
    // Static because the returned span only points at the array, which must outlive the call.
    static const engine::Operation ops[] = {engine::Op<&Announcer::Insist>("Insist")};
    return ops;
  }
};

class SignalTest : public testing::Test {
 protected:
  SignalTest() {
    heard.clear();
    // Member initialisers run before this body, so `log` already holds a sink although it is
    // declared last.
    e.log().AddSink(log);
  }
  Ear& MakeEar(const std::string& tag) {
    Ear& ear = e.CreateObject("Ear " + tag).AddComponent<Ear>();
    ear.tag = tag;
    return ear;
  }
  engine::Engine e;
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
};

TEST_F(SignalTest, ReceiversHearInTheOrderTheyWereConnected) {
  Announcer& a = e.CreateObject("A").AddComponent<Announcer>();
  Ear& b = MakeEar("b");
  Ear& c = MakeEar("c");
  // c is connected before b though created after it, so creation order would give b7 first and
  // fail.
  a.said.Connect(c, &Ear::Hear);
  a.said.Connect(b, &Ear::Hear);
  a.said.Connect(b, [](int n) { heard.push_back("lambda" + std::to_string(n)); });
  a.Say();
  EXPECT_EQ(heard, (std::vector<std::string>{"c7", "b7", "lambda7"}));
  EXPECT_TRUE(log->lines().empty());
}

TEST_F(SignalTest, AConnectionEndsWithItsReceiver) {
  Announcer& a = e.CreateObject("A").AddComponent<Announcer>();
  Ear& gone = MakeEar("gone");
  Ear& stays = MakeEar("stays");
  a.said.Connect(gone, &Ear::Hear);
  // The lambda captures nothing; only the receiver passed beside it ties the connection to `gone`.
  a.said.Connect(gone, [](int) { heard.push_back("gone's lambda"); });
  a.said.Connect(stays, &Ear::Hear);
  e.Destroy(gone.gameObject());
  e.Step();  // destroyed objects are freed at the end of the frame
  a.Say();
  EXPECT_EQ(heard, (std::vector<std::string>{"stays7"}));
  EXPECT_TRUE(a.said.connected());
  e.Destroy(stays.gameObject());
  e.Step();
  EXPECT_FALSE(a.said.connected());
}

// Nobody listening: Check logs as a missing manager does and the caller goes on without;
// EmitOrFault stops the operation as reaching through a missing manager does.
TEST_F(SignalTest, AMissingReceiverIsReportedLikeAMissingManager) {
  Announcer& a = e.CreateObject("A").AddComponent<Announcer>();
  a.Say();
  EXPECT_FALSE(a.checked);
  EXPECT_EQ(
      log->Count(engine::LogLevel::kError, "Ear.instance is missing in this scene (Announcer.Say)"),
      1);
  // Stops the test here if the operation isn't listed, before it is called by name.
  ASSERT_TRUE(a.FindOperation("Insist"));
  a.Call("Insist");
  EXPECT_EQ(log->Count(engine::LogLevel::kError,
                       "Ear.instance is missing in this scene (Announcer.Insist)"),
            1);
  EXPECT_TRUE(heard.empty());
}

TEST_F(SignalTest, AReceiverConnectedWhileAnnouncingHearsTheNextOne) {
  Announcer& a = e.CreateObject("A").AddComponent<Announcer>();
  Ear& late = MakeEar("late");
  Ear& first = MakeEar("first");
  a.said.Connect(first, [&](int n) {
    heard.push_back("first" + std::to_string(n));
    // Only 7 connects `late`, so the later 9 reaches it once and adds no second connection.
    if (n == 7) a.said.Connect(late, &Ear::Hear);
  });
  a.Say();
  EXPECT_EQ(heard, (std::vector<std::string>{"first7"}));
  a.said.Emit(9);
  EXPECT_EQ(heard, (std::vector<std::string>{"first7", "first9", "late9"}));
}

// A component copied from a template announces to the same receivers.
TEST_F(SignalTest, ACopyKeepsTheReceivers) {
  engine::GameObject& original = e.CreateObject("Template");
  Announcer& a = original.AddComponent<Announcer>();
  a.said.Connect(MakeEar("x"), &Ear::Hear);
  engine::GameObject& copy = e.Instantiate(original);
  // The copy was never connected itself, and the original stays silent, so x7 can only come
  // through the copied connection.
  copy.GetComponent<Announcer>()->Say();
  EXPECT_EQ(heard, (std::vector<std::string>{"x7"}));
}

}  // namespace
