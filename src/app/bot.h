// The bot: a player that presses the HUD's own buttons, for balance runs and whole-game tests.
//   claim  — the plain claim whenever the level-complete panel shows;
//   double — the double claim whenever the panel shows, at most once a second, and only while
//            no advert is on screen;
//   greedy — claims plainly, and once a second of game time buys the cheapest upgrade that
//            the balance covers (never DIGGER once every man works);
//   founder — plays as greedy, and founds a new town whenever the preview pays at least
//            kFoundShare more diamonds than the last founding did (the first: at the first
//            chance), or when the preview has not grown for kFoundStall seconds (a complete
//            town); it presses through the preview, the confirmation and the greeting.
// When the "Welcome back" panel shows, claim and greedy press COLLECT and double presses
// COLLECT X2 (plain COLLECT when no video can be asked for).
#pragma once

#include <memory>

#include "app/options.h"

namespace engine {
class Button;
class Engine;
class GameObject;
}  // namespace engine
class Economy;

namespace app {

class Bot {
 public:
  static constexpr double kFoundShare = 0.25;
  static constexpr double kFoundStall = 300;

  explicit Bot(BotMode mode) : mode_(mode) {}
  // Called after every frame.
  void Tick(engine::Engine& engine);
  int presses() const { return presses_; }

 private:
  void FindButtons(engine::Engine& engine);
  bool Press(engine::Button* b);
  // The founder's part, once a second; true when it pressed.
  bool Found(engine::Engine& engine, double now);

  BotMode mode_;
  // The scene the buttons below belong to: its economy, and whether that one still exists (a
  // new scene's economy may take the old one's address).
  const Economy* economy_ = nullptr;
  std::weak_ptr<const void> economy_alive_;
  engine::Button* claim_ = nullptr;
  engine::Button* claim_double_ = nullptr;
  engine::GameObject* level_panel_ = nullptr;  // the HUD's level-complete panel
  engine::Button* speed_ = nullptr;
  engine::Button* digger_ = nullptr;
  engine::Button* earning_ = nullptr;
  engine::Button* collect_ = nullptr;
  engine::Button* collect_double_ = nullptr;
  engine::Button* found_ = nullptr;  // FOUND A NEW TOWN and its dialogs' buttons
  engine::Button* found_preview_yes_ = nullptr;
  engine::Button* found_confirm_ = nullptr;
  engine::Button* founded_ok_ = nullptr;
  int last_paid_ = 0;     // diamonds the last founding paid
  int best_preview_ = 0;  // the largest preview of this town so far, and when it grew
  double preview_grew_ = 0;
  double next_buy_ = 0;
  double next_double_ = 0;
  int presses_ = 0;
};

}  // namespace app
