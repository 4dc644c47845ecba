// The statistics panel, the achievements list, the moment of a goal reached and the cards'
// milestone badges.
#include "flow/town_record.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/away_earnings.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/milestones.h"
#include "progress/town.h"

namespace {

// Panels and the banner may be left unset in the scene; a null one is skipped.
void Show(engine::GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

constexpr engine::Color kReached{1.0f, 0.82f, 0.20f, 1};
constexpr engine::Color kNotYet{0.62f, 0.66f, 0.74f, 1};

}  // namespace

std::span<const engine::Operation> TownRecord::Operations() const {
  // Static, so the span returned still points at live entries after the call.
  static const engine::Operation ops[] = {
      engine::Op<&TownRecord::OpenStats>("OpenStats"),
      engine::Op<&TownRecord::CloseStats>("CloseStats"),
      engine::Op<&TownRecord::OpenAchievements>("OpenAchievements"),
      engine::Op<&TownRecord::CloseAchievements>("CloseAchievements"),
  };
  return ops;
}

void TownRecord::Awake() {
  Instance.Set(*this);
}

void TownRecord::Start() {
  ShowBadges();
}

// Coins in the player's notation; the short form is the cards' own.
std::string TownRecord::CoinsText(double coins) const {
  const engine::NumberStyle& style = engine().display().numbers;
  // Narrowed to float for both formatters, which leaves about seven significant digits.
  const float c = static_cast<float>(coins);
  return style.notation == engine::Notation::kShort ? Economy::ToKMB(c)
                                                    : engine::FormatShort(c, style);
}

void TownRecord::OpenStats() {
  const Milestones* m = Milestones::Instance.get(engine());
  // With no Milestones instance the figures are read straight from the store, so the panel still
  // opens.
  const milestones::Stats s = m ? m->Read() : milestones::ReadStats(engine().prefs(), 0);
  // Built once per opening: figures that change while the panel is up show at the next OpenStats.
  // The bonus in brackets appears only with at least one diamond.
  if (statsTxt)
    statsTxt->text = "Buildings finished  " + std::to_string(s.buildings) + "\nBlocks dug  " +
                     std::to_string(s.blocks) + "\nCoins earned  $ " + CoinsText(s.coins) +
                     "\nTime played  " + AwayEarnings::FormatTimeAway(s.seconds) +
                     "\nTowns founded  " + std::to_string(s.towns) + "\nBest town  " +
                     std::to_string(s.bestTown) + " buildings\nDiamonds  " +
                     std::to_string(s.diamonds) +
                     (s.diamonds > 0 ? "  (" + town::BonusText(s.diamonds) + ")" : "");
  Show(pnStats, true);
}

void TownRecord::CloseStats() {
  Show(pnStats, false);
}

void TownRecord::OpenAchievements() {
  const engine::PrefStore& prefs = engine().prefs();
  const auto all = milestones::Achievements();
  int reached = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const bool done = milestones::Reached(prefs, all[i]);
    reached += done;
    // Counted before this skip, so an achievement without a text line still enters the title: with
    // 12 achievements, 10 lines and all reached, it reads 12 / 12.
    if (i >= achievementTxts.size() || !achievementTxts[i]) continue;
    achievementTxts[i]->text = std::string(done ? "+ " : "- ") + std::string(all[i].title);
    achievementTxts[i]->color = done ? kReached : kNotYet;
  }
  if (achievementsTitle)
    achievementsTitle->text =
        "ACHIEVEMENTS " + std::to_string(reached) + " / " + std::to_string(all.size());
  Show(pnAchievements, true);
}

void TownRecord::CloseAchievements() {
  Show(pnAchievements, false);
}

void TownRecord::Moment(const std::string& title) {
  // Only queues; Update shows the banner, so several goals reached in one frame appear one after
  // another in the order they came.
  waiting_.push_back(title);
}

void TownRecord::ShowBadges() {
  const engine::PrefStore& prefs = engine().prefs();
  // Same order as badges, since one index picks both the level and its text.
  const int levels[3] = {prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault),
                         prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault),
                         prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault)};
  for (size_t i = 0; i < badges.size(); ++i) {
    if (!badges[i]) continue;
    const int passed = milestones::MilestonesPassed(levels[i]);
    const int next = milestones::NextMilestone(levels[i]);
    std::string text;
    // With none passed the badge names just the first goal. With 2 passed and 50 next it reads "+2
    // diamonds, next: 50"; a next of 0 drops the tail.
    if (passed == 0)
      text = "next goal: level " + std::to_string(next);
    else
      text = "+" + std::to_string(passed) + (passed > 1 ? " diamonds" : " diamond") +
             (next > 0 ? ", next: " + std::to_string(next) : std::string());
    badges[i]->text = text;
  }
}

void TownRecord::Update() {
  // Unscaled, so a banner still runs out while game time is slowed or stopped.
  const double now = engine().time().unscaledTime();
  // A negative moment_until_ means no banner is up. Expiry is checked before the queue, so a
  // banner shown at 10.0 for 3.5 seconds gives way at 13.5 to the next one within the same Update.
  if (moment_until_ >= 0 && now >= moment_until_) {
    moment_until_ = -1;
    Show(moment, false);
  }
  if (moment_until_ < 0 && !waiting_.empty()) {
    if (momentTxt) momentTxt->text = waiting_.front();
    // Removed only after its text is copied, and even when momentTxt is unset, so the queue keeps
    // moving.
    waiting_.erase(waiting_.begin());
    Show(moment, true);
    moment_until_ = now + momentSeconds;
    if (audioSource && fanfare) audioSource->PlayOneShot(fanfare, 0.6f);
  }
  // The badges follow the purchases; once a second is soon enough.
  if (engine().time().timeExact() >= next_badges_) {
    // Counted from the present time, not from the old deadline, so a long stall costs one refresh
    // instead of a run of them.
    next_badges_ = engine().time().timeExact() + 1;
    ShowBadges();
  }
}
