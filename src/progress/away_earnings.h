// Earnings while away: when the player comes back to the dig site after at least a minute (the
// game closed, the play scene left, or the window suspended), the crew is taken to have gone on
// at its last measured pace, at half rate and for at most two hours. The "Welcome back" panel
// offers the amount; COLLECT credits it through the economy, COLLECT X2 asks for a rewarded video
// and credits twice the amount only when the video ends finished.
//
// Where the time comes from: the platform's wall clock. Every frame of the play scene stores the
// clock and the current work pace, so each flush of the store carries the moment the dig site
// was last seen; the offer not yet collected is stored too, and collecting clears it in the same
// frame as the balance rises, so a hard kill neither loses nor repeats it.
//
// A clock set back and forward again must not pay twice: the latest time ever seen is kept and
// never goes back, and a start pays only for the time after it. Within a run, a pause is
// measured by the monotonic clock, so a correction of the calendar clock pays nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/signal.h"
#include "platform/ui.h"

class AwayEarnings : public engine::Component {
  ENGINE_COMPONENT(AwayEarnings)
 public:
  // --- settings ---
  float earningRate = 0.5f;   // share of the measured pace paid while away
  float capSeconds = 7200;    // the longest absence that pays; longer ones pay this much
  float minimumSeconds = 60;  // shorter absences pay nothing

  // --- set in the scene ---
  // The panel; with a dialog component it waits behind any other dialog of the scene and
  // ignores taps for its first moments on screen.
  engine::GameObject* pnWelcomeBack = nullptr;
  engine::Text* timeAwayTxt = nullptr;
  engine::Text* earnedTxt = nullptr;
  engine::GameObject* collectDoubleBtn = nullptr;  // hidden when no video can be asked for

  static constexpr engine::ManagerSlot<AwayEarnings> Instance{"AwayEarnings.Instance"};

  // Adverts, through whatever the content connects: whether a rewarded video can be asked for
  // (a listener that can says so), and the video of COLLECT X2 with what a finished one pays.
  engine::Signal<bool&> videoAvailable{"Ads.Instance"};
  engine::Signal<std::function<void()>> videoWanted{"Ads.Instance"};

  void Awake() override;
  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  // The panel's buttons.
  void Collect();
  void CollectDouble();

  // What an absence of `seconds` pays at `pace` coins per second: pace × min(seconds, cap) ×
  // rate, in single precision in that order; 0 for an absence under the minimum.
  float Earned(float pace, int64_t seconds) const;
  // The wall clock the store says the dig site was last seen at; empty when it holds none that
  // can be read.
  static std::optional<int64_t> LastSeen(const engine::PrefStore& prefs);
  // The latest wall clock the dig site was ever seen at: the stored mark, or the last-seen
  // clock where it is later or the mark cannot be read; empty without a last-seen clock.
  static std::optional<int64_t> HighWater(const engine::PrefStore& prefs);
  // "45 min", "3 h 05 min", "2 d 4 h".
  static std::string FormatTimeAway(int64_t seconds);

  float offeredCoins() const { return offered_coins_; }
  int64_t offeredSeconds() const { return offered_seconds_; }
  bool panelShown() const;

 private:
  // Adds what an absence of `seconds` earned to the offer.
  void PayAbsence(int64_t seconds, float pace);
  // The clock and the pace of this moment, for the next start to measure from.
  void SaveClock(int64_t now);
  void SaveOffer();
  void CreditOffer(float coins, const char* how);
  // Opens the panel while an offer stands, with its texts, and closes it once there is none.
  void RefreshPanel();
  bool Pressable() const;

  int64_t last_seen_ = 0;   // wall clock of the previous frame
  int64_t high_water_ = 0;  // the latest wall clock ever seen
  double last_mono_ = 0;    // monotonic clock of the previous frame
  float offered_coins_ = 0;
  int64_t offered_seconds_ = 0;
  bool started_ = false;
};
