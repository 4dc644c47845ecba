#include "hud/hud_view.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/economy.h"
#include "progress/keys.h"
#include "progress/town.h"

namespace {

// An amount short enough for a line of a card at any size: "0.0151", "12.35", "1.23K", "456.7B";
// past a thousand trillion, "1.2E+15".
std::string ShortAmount(float v) {
  struct Unit {
    float from;
    int pow10;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {1e12f, 12, "T"}, {1e9f, 9, "B"}, {1e6f, 6, "M"}, {1e3f, 3, "K"}};
  if (v >= 1e15f) return engine::FormatGeneral(v, 2);
  for (const Unit& u : kUnits)
    if (v >= u.from) return engine::FormatScaled(v, u.pow10, 2) + u.name;
  if (v >= 1) return engine::FormatScaled(v, 0, 2);
  return engine::FormatGeneral(v, 3);
}

// The balance: cents in the device's number format while that stays short; from a million on,
// where cents tell nothing, the game's short form ("$ 4.56M"), so that any balance reads.
std::string BalanceText(float coins, const engine::NumberStyle& style) {
  if (style.notation != engine::Notation::kShort) return engine::FormatShort(coins, style);
  constexpr float kShortFrom = 1000000.0f;
  return std::fabs(coins) < kShortFrom ? engine::FormatFixed(coins, 2) : engine::FormatShort(coins);
}

// A price or reward: the short form of amounts while it reads (up to "999.999B"), the game's
// short form beyond, where it would run to dozens of digits.
std::string AmountText(float coins, const engine::NumberStyle& style) {
  if (style.notation != engine::Notation::kShort) return engine::FormatShort(coins, style);
  constexpr float kShortFrom = 1e12f;
  return std::fabs(coins) < kShortFrom ? Economy::ToKMB(coins) : engine::FormatShort(coins);
}

// The panel's text for a reward: the plain claim and the doubled one.
std::string RewardText(float reward, const engine::NumberStyle& style) {
  return "Level Completion Reward $" + AmountText(reward, style) + "\n X2 $" +
         AmountText(reward + reward, style);
}

void SetText(engine::Text* text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

void HudView::OnEnable() {
  Show();
  if (reward_) ShowReward(*reward_);
}

void HudView::Show() {
  if (!economy || !enabled()) return;
  Economy& e = *economy;
  const engine::NumberStyle& style = engine().display().numbers;
  SetText(levelTxt, "Level No. " + engine::FormatInt(e.levelNo));
  SetText(coinsTxt, "$ " + BalanceText(e.coinsTotal, style));
  SetText(diamondTxt, e.diamondsTotal > 0 ? "Diamonds " + engine::FormatInt(e.diamondsTotal) +
                                                "\n" + town::BonusText(e.diamondsTotal)
                                          : "Diamonds " + engine::FormatInt(e.diamondsTotal));
  SetText(speedTxt, "$ " + AmountText(e.speedCoins, style));
  const bool diggers_full = e.DiggersAtMax();
  SetText(diggerWorkerTxt, diggers_full ? "MAX" : "$ " + AmountText(e.diggerWorkerCoins, style));
  SetText(earningTxt, "$ " + AmountText(e.earningCoins, style));
  SetText(speedLvlTxt, "Speed Level " + engine::FormatInt(e.speedLvl));
  SetText(diggerLvlTxt, "Digger Level " + engine::FormatInt(e.diggerLvl));
  SetText(earningLvlTxt, "Earning Level " + engine::FormatInt(e.earningLvl));
  // Percent of the starting speed, which each step adds to.
  SetText(speedGainTxt,
          "+" +
              engine::FormatGeneral(
                  100.0f * keys::kDiggerManSpeedStep / keys::kDiggerManSpeedDefault, 3) +
              " % dig speed");
  SetText(diggerGainTxt, diggers_full ? "full crew" : "+1 digger");
  // What a stroke will pay more, diamonds' bonus included, as Payment() pays it.
  const float gain = e.NextIncome() - e.rateOfCurrentWorkDoing;
  SetText(
      earningGainTxt,
      "+$" + ShortAmount(e.diamondsTotal > 0 ? gain * town::PaymentFactor(e.diamondsTotal) : gain) +
          " per stroke");
  ShowBulk();
}

void HudView::ShowBulk() {
  Economy& e = *economy;
  const engine::NumberStyle& style = engine().display().numbers;
  SetText(buyAmountTxt, Economy::BuyAmountLabel(e.buyAmount));
  if (e.buyAmount == Economy::BuyAmount::kOne) return;
  const auto level_line = [](const char* name, int level, const Economy::BulkPlan& plan) {
    return std::string(name) + " Level " + engine::FormatInt(level) + " \u2192 " +
           engine::FormatInt(plan.levelAfter);
  };
  const Economy::BulkPlan& speed = e.shownPlan(Economy::Upgrade::kSpeed);
  SetText(speedTxt, "$ " + AmountText(static_cast<float>(speed.price), style));
  SetText(speedLvlTxt, level_line("Speed", e.speedLvl, speed));
  SetText(speedGainTxt,
          "+" +
              engine::FormatGeneral(static_cast<float>(speed.levels) * 100.0f *
                                        keys::kDiggerManSpeedStep / keys::kDiggerManSpeedDefault,
                                    3) +
              " % dig speed");
  if (!e.DiggersAtMax()) {
    const Economy::BulkPlan& digger = e.shownPlan(Economy::Upgrade::kDigger);
    SetText(diggerWorkerTxt, "$ " + AmountText(static_cast<float>(digger.price), style));
    SetText(diggerLvlTxt, level_line("Digger", e.diggerLvl, digger));
    SetText(diggerGainTxt,
            "+" + engine::FormatInt(digger.levels) + (digger.levels == 1 ? " digger" : " diggers"));
  }
  const Economy::BulkPlan& earning = e.shownPlan(Economy::Upgrade::kEarning);
  SetText(earningTxt, "$ " + AmountText(static_cast<float>(earning.price), style));
  SetText(earningLvlTxt, level_line("Earning", e.earningLvl, earning));
  const float gain = earning.incomeAfter - e.rateOfCurrentWorkDoing;
  SetText(
      earningGainTxt,
      "+$" + ShortAmount(e.diamondsTotal > 0 ? gain * town::PaymentFactor(e.diamondsTotal) : gain) +
          " per stroke");
}

void HudView::ShowReward(float reward) {
  reward_ = reward;
  if (!enabled()) return;
  SetText(rewardForLevelCompletionTxt, RewardText(reward, engine().display().numbers));
}
