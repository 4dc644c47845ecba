// Earnings while away: measuring the absence, the offer, the panel and its two buttons.
#include "progress/away_earnings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace {

// A stored clock reading of this value has never been written: INT_MIN is kept out of range.
constexpr int kNoClock = INT_MIN;

void SetText(engine::Text* text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

void AwayEarnings::Awake() {
  Instance.Set(*this);
}

std::span<const engine::Operation> AwayEarnings::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&AwayEarnings::Collect>("Collect"),
      engine::Op<&AwayEarnings::CollectDouble>("CollectDouble"),
  };
  return ops;
}

float AwayEarnings::Earned(float pace, int64_t seconds) const {
  if (static_cast<double>(seconds) < minimumSeconds) return 0;
  const float paid = std::min(static_cast<float>(seconds), capSeconds);
  return pace * paid * earningRate;
}

std::string AwayEarnings::FormatTimeAway(int64_t seconds) {
  char buf[64];
  const long long s = std::max<int64_t>(seconds, 0);
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%lld s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lld min", s / 60);
  else if (s < 86400)
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", s / 3600, s / 60 % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld d %lld h", s / 86400, s / 3600 % 24);
  return buf;
}

std::optional<int64_t> AwayEarnings::LastSeen(const engine::PrefStore& prefs) {
  const int clock = prefs.GetInt(keys::kAwayClock, kNoClock);
  if (clock == kNoClock) return std::nullopt;
  return keys::kAwayClockEpoch + clock;
}

std::optional<int64_t> AwayEarnings::HighWater(const engine::PrefStore& prefs) {
  const std::optional<int64_t> seen = LastSeen(prefs);
  if (!seen) return std::nullopt;
  const int high = prefs.GetInt(keys::kAwayClockHigh, kNoClock);
  if (high == kNoClock) return seen;
  return std::max<int64_t>(*seen, keys::kAwayClockEpoch + high);
}

// --- the absence at the start ---

void AwayEarnings::Start() {
  if (!Economy::Instance.Check(*this, "Start")) return;
  started_ = true;
  engine::PrefStore& prefs = engine().prefs();
  engine::Log& log = engine().log();
  const int64_t now = engine().clock().Now();

  // The offer left from before (the panel was open when the game stopped).
  offered_coins_ = prefs.GetFloat(keys::kAwayCoins, keys::kAwayCoinsDefault);
  offered_seconds_ = prefs.GetInt(keys::kAwaySeconds, keys::kAwaySecondsDefault);
  if (!std::isfinite(offered_coins_) || offered_coins_ < 0 || offered_seconds_ < 0) {
    log.Warning("Earnings while away: the stored offer cannot be read; it is dropped");
    offered_coins_ = 0;
    offered_seconds_ = 0;
    SaveOffer();
  }

  // The pace and the moment the dig site was last seen.
  const float pace = prefs.GetFloat(keys::kAwayPace, NAN);
  const std::optional<int64_t> seen = HighWater(prefs);
  const bool pace_ok = std::isfinite(pace) && pace >= 0;
  if (pace_ok) Economy::Instance(engine()).SeedWorkPace(pace);
  // A player's start after frame-clock play: the marks are the headless run's play time.
  const bool after_frames =
      engine().clock().system() && seen && prefs.GetInt(keys::kAwayClockFrames, 0) != 0;
  const int real_mark = prefs.GetInt(keys::kAwayClockReal, kNoClock);
  const std::optional<int64_t> real =
      real_mark == kNoClock ? std::nullopt
                            : std::optional<int64_t>(keys::kAwayClockEpoch + real_mark);
  if (!seen && !prefs.HasKey(keys::kAwayClock)) {
    // A first start: nothing to measure from.
  } else if (after_frames && !real) {
    // Played only on a frame clock so far: its dates are not the player's, there is no
    // absence to measure.
    log.Info("Earnings while away: played only headless so far; nothing is paid");
  } else if (after_frames && *seen > now) {
    log.Info("Earnings while away: the headless play ran ahead of the clock; nothing is paid");
  } else if (!seen || !pace_ok) {
    log.Warning("Earnings while away: the saved time or pace cannot be read; nothing is paid");
  } else {
    const int64_t away = now - *seen;
    if (away < 0)
      log.Info("Earnings while away: the clock went back; nothing is paid");
    else
      PayAbsence(away, pace);
  }
  // After frame-clock play the mark that holds back a clock set back is the player's own.
  const std::optional<int64_t> mark = after_frames ? real : seen;
  high_water_ = std::max(mark.value_or(now), now);
  last_seen_ = now;
  last_mono_ = engine().clock().Monotonic();
  SaveClock(now);
  if (collectDoubleBtn) {
    bool available = false;
    videoAvailable.Emit(available);
    collectDoubleBtn->SetActive(available);
  }
  RefreshPanel();
}

// --- every frame: the clock and a return from a suspended window ---

void AwayEarnings::Update() {
  if (!started_) return;
  const int64_t now = engine().clock().Now();
  // A frame that comes a minute or more after the last one by the monotonic clock: the window
  // or page was suspended. A calendar clock set forward meanwhile pays nothing.
  const double mono = engine().clock().Monotonic();
  const double gap = mono - last_mono_;
  last_mono_ = mono;
  if (gap >= minimumSeconds) {
    if (Economy* econ = Economy::Instance.get(engine()))
      PayAbsence(static_cast<int64_t>(std::min(gap, static_cast<double>(INT_MAX))),
                 econ->CurrentWorkPace());
  }
  // The clock counts whole seconds: its keys (and the pace beside it) change once a second.
  const bool ticked = now != last_seen_;
  last_seen_ = now;
  if (ticked) SaveClock(now);
}

void AwayEarnings::PayAbsence(int64_t seconds, float pace) {
  const float coins = Earned(pace, seconds);
  if (!(coins > 0) || !std::isfinite(coins + offered_coins_)) return;
  offered_coins_ += coins;
  offered_seconds_ = std::min<int64_t>(offered_seconds_ + seconds, INT_MAX);
  SaveOffer();
  RefreshPanel();
  engine().log().Info("Earnings while away: " + engine::FormatGeneral(coins) + " for " +
                      std::to_string(seconds) + " s");
}

void AwayEarnings::SaveClock(int64_t now) {
  const auto stored = [](int64_t clock) {
    return static_cast<int>(
        std::clamp<int64_t>(clock - keys::kAwayClockEpoch, INT_MIN + 1, INT_MAX));
  };
  high_water_ = std::max(high_water_, now);
  engine::PrefStore& prefs = engine().prefs();
  prefs.SetInt(keys::kAwayClock, stored(now));
  prefs.SetInt(keys::kAwayClockHigh, stored(high_water_));
  const bool frames = !engine().clock().system();
  if (!frames) prefs.SetInt(keys::kAwayClockReal, stored(high_water_));
  if (prefs.GetInt(keys::kAwayClockFrames, 0) != static_cast<int>(frames))
    prefs.SetInt(keys::kAwayClockFrames, frames ? 1 : 0);
  if (Economy* econ = Economy::Instance.get(engine()))
    prefs.SetFloat(keys::kAwayPace, econ->CurrentWorkPace());
}

void AwayEarnings::SaveOffer() {
  engine::PrefStore& prefs = engine().prefs();
  prefs.SetFloat(keys::kAwayCoins, offered_coins_);
  prefs.SetInt(keys::kAwaySeconds, static_cast<int>(offered_seconds_));
}

// --- the panel ---

bool AwayEarnings::panelShown() const {
  if (!pnWelcomeBack || !pnWelcomeBack->activeInHierarchy()) return false;
  const auto* dialog = pnWelcomeBack->GetComponent<engine::Dialog>();
  return !dialog || dialog->shown();
}

void AwayEarnings::RefreshPanel() {
  if (!pnWelcomeBack) return;
  const bool open = offered_coins_ > 0;
  if (open) {
    SetText(timeAwayTxt, "You were away for " + FormatTimeAway(offered_seconds_));
    SetText(earnedTxt, "$ " + engine::FormatShort(offered_coins_));
  }
  if (open != pnWelcomeBack->activeSelf()) pnWelcomeBack->SetActive(open);
}

bool AwayEarnings::Pressable() const {
  // A tap meant for what was there before the panel appeared does not count.
  const auto* dialog = pnWelcomeBack ? pnWelcomeBack->GetComponent<engine::Dialog>() : nullptr;
  return panelShown() && (!dialog || dialog->takesTaps());
}

void AwayEarnings::Collect() {
  if (!Pressable() || !(offered_coins_ > 0)) return;
  CreditOffer(offered_coins_, "collected");
}

void AwayEarnings::CollectDouble() {
  if (!Pressable() || !(offered_coins_ > 0)) return;
  // The panel stays; only a finished rewarded video pays, and only while the offer stands.
  videoWanted.Emit([this, alive = lifetime()] {
    if (alive.expired() || !(offered_coins_ > 0)) return;
    CreditOffer(offered_coins_ + offered_coins_, "collected twice over");
  });
}

void AwayEarnings::CreditOffer(float coins, const char* how) {
  Economy* econ = Economy::Instance.get(engine());
  if (!econ) return;
  // The balance and the cleared offer are written in the same frame, so they land together.
  offered_coins_ = 0;
  offered_seconds_ = 0;
  SaveOffer();
  econ->CreditCoins(coins);
  engine().log().Info(std::string("Welcome back: ") + how + " " + engine::FormatGeneral(coins));
  RefreshPanel();
}
