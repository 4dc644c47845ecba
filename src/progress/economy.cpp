// The economy: balance, income, upgrades and their prices, the level timer bar and the
// completion reward. Each change is saved whole before the HUD's view is told, from the store.
#include "progress/economy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/engine.h"
#include "platform/number_format.h"
#include "platform/scene_ref.h"
#include "progress/keys.h"
#include "progress/town.h"

namespace {

// The store's values are 32-bit: level products wrap as such instead of overflowing.
int Product(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Stored levels can hold anything, the largest int included: sums with them wrap as the store's
// 32-bit values do instead of overflowing.
int WrappedSum(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Price of the next step of an upgrade at level L: ceil(ln((L+1)(L+10))) × n × a, all in single
// precision. The ceiling factor is 4 up to L = 3 and then steps up slowly.
float UpgradePrice(int level, int level_no, int multiplier) {
  const float growth =
      std::ceil(std::log(static_cast<float>(Product(engine::Next(level), WrappedSum(level, 10)))));
  return growth * static_cast<float>(Product(level_no, multiplier));
}

// Multipliers of the three upgrades by band of the new level.
int SpeedMultiplier(int level) {
  if (level == 1 || level == 2) return 9;
  if (level >= 3 && level <= 5) return 12;
  if (level >= 6 && level <= 9) return 15;
  return 25;
}

int DiggerMultiplier(int level) {
  if (level == 1 || level == 2) return 15;
  if (level >= 3 && level <= 5) return 20;
  if (level >= 6 && level <= 9) return 35;
  return 50;
}

int EarnMultiplier(int level) {
  if (level <= 2) return 20;
  if (level <= 5) return 50;
  return 80;
}

// The reward bands: the level number's band divides the sum of the three prices. The first two
// bands are halves and quarters, which divide exactly like × 0.5 and × 0.25.
struct RewardBand {
  int up_to_level;
  float divisor;
};
constexpr RewardBand kRewardBands[] = {
    {2, 2},    {4, 4},    {10, 6},   {30, 10},  {40, 15},  {50, 20},       {100, 25},
    {150, 30}, {200, 40}, {250, 50}, {350, 60}, {500, 75}, {INT_MAX, 100},
};

// The income after an EARNING step to `level`: it grows by log10(L) / L of itself (multiply,
// divide, add); a level wrapped past the largest int gives no number, and the income stays.
float GrownIncome(float r, int level) {
  const float l = static_cast<float>(level);
  const float grown = r + r * std::log10(l) / l;
  return std::isnormal(grown) && grown > 0 ? grown : r;
}

// Whether any key of the economy group is in the store.
bool HasAnyEconomyKey(const engine::PrefStore& prefs) {
  for (const std::string_view key :
       {keys::kOncePrefs, keys::kLevelNo, keys::kCoinsTotal, keys::kDiamondsTotal,
        keys::kSpeedCoins, keys::kDiggerWorkerCoins, keys::kEarningCoins,
        keys::kRateOfCurrentWorkDoing, keys::kSpeedLvl, keys::kDiggerLvl, keys::kEarningLvl,
        keys::kTimeToCompleteLevel})
    if (prefs.HasKey(key)) return true;
  return false;
}

// A finite, positive, normal number: what a price, an income or a duration must be to play.
bool PositiveAmount(float v) {
  return std::isnormal(v) && v > 0;
}

}  // namespace

void Economy::Awake() {
  Instance.Set(*this);
}

void Economy::Start() {
  engine::PrefStore& prefs = engine().prefs();
  if (!HasAnyEconomyKey(prefs)) {
    // First run on this store: the starting values, which differ from the read defaults. Told
    // by the whole group being absent, not by one key, so that one cell of the wrong type or
    // missing never starts a saved game over.
    engine().log().Info(" once setting prefs");
    SaveStartingValues(prefs, 0);
  }
  RefuseUnplayableValues();
  ReadPrefs();
  // A stored amount this version does not know buys one level, as before there were others.
  const int amount = prefs.GetInt(keys::kBulkBuy, keys::kBulkBuyDefault);
  buyAmount = amount == 1 ? BuyAmount::kTen : amount == 2 ? BuyAmount::kMax : BuyAmount::kOne;
  if (!RestoreWaitingReward()) StartLevelBar();
  UpdateTextValues();
  // No mediator means no banner; the mediator itself honours the ads switch.
  bannerWanted.Emit();
}

std::span<const engine::Operation> Economy::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&Economy::AddSpeed>("AddSpeed"),
      engine::Op<&Economy::AddDiggerWorker>("AddDiggerWorker"),
      engine::Op<&Economy::AddBuilderWorker>("AddBuilderWorker"),
      engine::Op<&Economy::ClaimReward>("ClaimReward"),
      engine::Op<&Economy::ClaimRewardDubleUp>("ClaimRewardDubleUp"),
      engine::Op<&Economy::ShowInterstitial>("ShowInterstitial"),
      engine::Op<&Economy::CycleBuyAmount>("CycleBuyAmount"),
  };
  return ops;
}

// --- stored values ---

void Economy::SaveStartingValues(engine::PrefStore& prefs, int diamonds) {
  prefs.SetInt(keys::kOncePrefs, 1);
  prefs.SetInt(keys::kLevelNo, 1);
  prefs.SetFloat(keys::kCoinsTotal, 0);
  prefs.SetFloat(keys::kCoinsCarry, 0);
  prefs.SetInt(keys::kDiamondsTotal, diamonds);
  prefs.SetFloat(keys::kSpeedCoins, 1);
  prefs.SetFloat(keys::kDiggerWorkerCoins, 1);
  prefs.SetFloat(keys::kEarningCoins, 1);
  prefs.SetFloat(keys::kRateOfCurrentWorkDoing, 0.1f);
  prefs.SetInt(keys::kSpeedLvl, 1);
  prefs.SetInt(keys::kDiggerLvl, 1);
  prefs.SetInt(keys::kEarningLvl, 1);
  prefs.SetFloat(keys::kTimeToCompleteLevel, 55);
}

float Economy::Payment() const {
  // Without diamonds the stroke pays exactly its rate, as it always has.
  if (diamondsTotal <= 0) return rateOfCurrentWorkDoing;
  return rateOfCurrentWorkDoing * town::PaymentFactor(diamondsTotal);
}

void Economy::SavePrefs() {
  engine::PrefStore& prefs = engine().prefs();
  prefs.SetInt(keys::kLevelNo, levelNo);
  prefs.SetFloat(keys::kCoinsTotal, coinsTotal);
  prefs.SetFloat(keys::kCoinsCarry, coinsCarry);
  prefs.SetInt(keys::kDiamondsTotal, diamondsTotal);
  prefs.SetFloat(keys::kSpeedCoins, speedCoins);
  prefs.SetFloat(keys::kDiggerWorkerCoins, diggerWorkerCoins);
  prefs.SetFloat(keys::kEarningCoins, earningCoins);
  prefs.SetFloat(keys::kRateOfCurrentWorkDoing, rateOfCurrentWorkDoing);
  prefs.SetInt(keys::kSpeedLvl, speedLvl);
  prefs.SetInt(keys::kDiggerLvl, diggerLvl);
  prefs.SetInt(keys::kEarningLvl, earningLvl);
  prefs.SetFloat(keys::kTimeToCompleteLevel, timeToCompleteLevel);
}

void Economy::ReadPrefs() {
  const engine::PrefStore& prefs = engine().prefs();
  levelNo = prefs.GetInt(keys::kLevelNo, keys::kLevelNoDefault);
  coinsTotal = prefs.GetFloat(keys::kCoinsTotal, keys::kCoinsTotalDefault);
  coinsCarry = prefs.GetFloat(keys::kCoinsCarry, keys::kCoinsCarryDefault);
  diamondsTotal = prefs.GetInt(keys::kDiamondsTotal, keys::kDiamondsTotalDefault);
  speedCoins = prefs.GetFloat(keys::kSpeedCoins, keys::kSpeedCoinsDefault);
  diggerWorkerCoins = prefs.GetFloat(keys::kDiggerWorkerCoins, keys::kDiggerWorkerCoinsDefault);
  earningCoins = prefs.GetFloat(keys::kEarningCoins, keys::kEarningCoinsDefault);
  rateOfCurrentWorkDoing =
      prefs.GetFloat(keys::kRateOfCurrentWorkDoing, keys::kRateOfCurrentWorkDoingDefault);
  speedLvl = prefs.GetInt(keys::kSpeedLvl, keys::kSpeedLvlDefault);
  diggerLvl = prefs.GetInt(keys::kDiggerLvl, keys::kDiggerLvlDefault);
  earningLvl = prefs.GetInt(keys::kEarningLvl, keys::kEarningLvlDefault);
  timeToCompleteLevel =
      prefs.GetFloat(keys::kTimeToCompleteLevel, keys::kTimeToCompleteLevelDefault);
}

void Economy::UpdateTextValues() {
  ReadPrefs();
  RefreshPlans();
  // The HUD's texts are the view's (HudView): it formats them from these values.
  changed.Emit();
}

std::string Economy::BuyAmountLabel(BuyAmount amount) {
  return amount == BuyAmount::kTen ? "\u00d710" : amount == BuyAmount::kMax ? "MAX" : "\u00d71";
}

// Ten and MAX: what each card's tap buys now, worked out when the values change (not within a
// bulk purchase, whose end does it once); the view shows them and the cards' cues read them.
void Economy::RefreshPlans() {
  if (buyAmount == BuyAmount::kOne || buying_) return;
  shown_[0] = Plan(Upgrade::kSpeed);
  shown_[1] = DiggersAtMax() ? BulkPlan{} : Plan(Upgrade::kDigger);
  shown_[2] = Plan(Upgrade::kEarning);
}

// Stored values that play never makes and the economy cannot play on: a level below 1, a balance
// that is not finite, a stroke carry past the balance's precision, a price, income or level time
// that is not a finite positive number. Each is refused once with a warning naming its key and
// replaced in the store by its read default, which every later read then finds. Values inside these
// bounds are played exactly as stored.
void Economy::RefuseUnplayableValues() {
  engine::PrefStore& prefs = engine().prefs();
  auto refuse = [&](std::string_view key, const std::string& stored, const std::string& used) {
    engine().log().Warning("Economy: the stored value " + stored + " of \"" + std::string(key) +
                           "\" cannot be played; playing on with " + used);
  };
  struct Level {
    std::string_view key;
    int fallback;
  };
  for (const Level& l : {Level{keys::kLevelNo, keys::kLevelNoDefault},
                         Level{keys::kSpeedLvl, keys::kSpeedLvlDefault},
                         Level{keys::kDiggerLvl, keys::kDiggerLvlDefault},
                         Level{keys::kEarningLvl, keys::kEarningLvlDefault}}) {
    const int stored = prefs.GetInt(l.key, l.fallback);
    if (stored >= 1) continue;
    refuse(l.key, engine::FormatInt(stored), engine::FormatInt(l.fallback));
    prefs.SetInt(l.key, l.fallback);
  }
  struct Amount {
    std::string_view key;
    float fallback;
    bool (*playable)(float);
  };
  const auto finite = [](float v) { return static_cast<bool>(std::isfinite(v)); };
  for (const Amount& a :
       {Amount{keys::kCoinsTotal, keys::kCoinsTotalDefault, finite},
        Amount{keys::kSpeedCoins, keys::kSpeedCoinsDefault, PositiveAmount},
        Amount{keys::kDiggerWorkerCoins, keys::kDiggerWorkerCoinsDefault, PositiveAmount},
        Amount{keys::kEarningCoins, keys::kEarningCoinsDefault, PositiveAmount},
        Amount{keys::kRateOfCurrentWorkDoing, keys::kRateOfCurrentWorkDoingDefault, PositiveAmount},
        Amount{keys::kTimeToCompleteLevel, keys::kTimeToCompleteLevelDefault, PositiveAmount}}) {
    const float stored = prefs.GetFloat(a.key, a.fallback);
    if (a.playable(stored)) continue;
    refuse(a.key, engine::FormatGeneral(stored), engine::FormatGeneral(a.fallback));
    prefs.SetFloat(a.key, a.fallback);
  }
  // The carry is less than the balance's precision; more would be coins nobody paid.
  const float carry = prefs.GetFloat(keys::kCoinsCarry, keys::kCoinsCarryDefault);
  const float balance = prefs.GetFloat(keys::kCoinsTotal, keys::kCoinsTotalDefault);
  const float step = std::nextafter(std::fabs(balance), INFINITY) - std::fabs(balance);
  if (!(std::fabs(carry) <= std::max(step, 1.0f))) {
    refuse(keys::kCoinsCarry, engine::FormatGeneral(carry),
           engine::FormatGeneral(keys::kCoinsCarryDefault));
    prefs.SetFloat(keys::kCoinsCarry, keys::kCoinsCarryDefault);
  }
}

// A purchase needs a price that is a finite positive number the balance covers; levels past
// what 32-bit numbers can price (a NaN or infinite price) buy nothing.
bool Economy::Affordable(float price) const {
  return PositiveAmount(price) && price <= coinsTotal;
}

void Economy::Charge(float price) {
  coinsTotal -= price;
  coinsTotal += std::exchange(coinsCarry, 0.0f);
}

// --- payments and upgrades ---

void Economy::AddCoins() {
  AddCoinsAt({});
}

void Economy::AddCoinsAt(engine::Vec3 where) {
  const float payment = Payment();
  pace_.Add(engine().time().timeExact(), payment);
  // A payment near the balance's precision rounds away (or up) in the float balance: below
  // eight float steps of it, what the balance could not take is carried into the next
  // payment, so the balance rises by what was paid. Larger payments lose at most 1/16 of
  // themselves and are added as they always were, with nothing carried.
  const float before = coinsTotal;
  const float owed = coinsCarry + payment;
  coinsTotal = before + owed;
  const float step = std::nextafter(std::fabs(before), INFINITY) - std::fabs(before);
  const double carry =
      static_cast<double>(before) + static_cast<double>(owed) - static_cast<double>(coinsTotal);
  coinsCarry = std::fabs(owed) < 8 * step && std::isfinite(carry) ? static_cast<float>(carry) : 0;
  SavePrefs();
  UpdateTextValues();
  paid.Emit(payment, where);
}

void Economy::CreditCoins(float coins) {
  coinsTotal += coins;
  SavePrefs();
  UpdateTextValues();
}

bool Economy::SpendCoins(float coins) {
  if (!Affordable(coins)) return false;
  Charge(coins);
  SavePrefs();
  UpdateTextValues();
  return true;
}

bool Economy::SpendDiamonds(int diamonds) {
  if (diamonds <= 0 || diamondsTotal < diamonds) return false;
  diamondsTotal -= diamonds;
  SavePrefs();
  UpdateTextValues();
  return true;
}

float Economy::CurrentWorkPace() {
  return static_cast<float>(pace_.Pace(engine().time().timeExact()));
}

void Economy::SeedWorkPace(float coins_per_second) {
  pace_.Seed(engine().time().timeExact(), coins_per_second);
}

// Each purchase charges its price even when the dig site has no use for the step; a scene
// without a dig site logs the missing manager and the purchase still completes.
bool Economy::BuySpeedOnce() {
  if (!Affordable(speedCoins)) return false;
  Charge(speedCoins);
  speedLvl = engine::Next(speedLvl);
  if (speedBought.Check(*this, "AddSpeed")) speedBought.Emit();
  GenerateComplexity(Upgrade::kSpeed);
  return true;
}

bool Economy::BuyDiggerOnce() {
  if (DiggersAtMax() || !Affordable(diggerWorkerCoins)) return false;
  Charge(diggerWorkerCoins);
  diggerLvl = engine::Next(diggerLvl);
  if (diggerBought.Check(*this, "AddDiggerWorker")) diggerBought.Emit();
  GenerateComplexity(Upgrade::kDigger);
  return true;
}

bool Economy::BuyEarningOnce() {
  if (!Affordable(earningCoins)) return false;
  Charge(earningCoins);
  earningLvl = engine::Next(earningLvl);
  GenerateComplexity(Upgrade::kEarning);
  return true;
}

void Economy::AddSpeed() {
  Buy(Upgrade::kSpeed);
}

void Economy::AddDiggerWorker() {
  Buy(Upgrade::kDigger);
}

void Economy::AddBuilderWorker() {
  Buy(Upgrade::kEarning);
}

// One level is one purchase, as it always was. More are that many purchases in a row, each
// saving, logging and refreshing as one alone does; the cards' bulk texts wait for the last.
void Economy::Buy(Upgrade upgrade) {
  const auto once = [this, upgrade] {
    return upgrade == Upgrade::kSpeed    ? BuySpeedOnce()
           : upgrade == Upgrade::kDigger ? BuyDiggerOnce()
                                         : BuyEarningOnce();
  };
  if (buyAmount == BuyAmount::kOne) {
    once();
    return;
  }
  const BulkPlan plan = Plan(upgrade);
  if (!plan.affordable) return;
  buying_ = true;
  for (int i = 0; i < plan.levels; ++i)
    if (!once()) break;
  buying_ = false;
  RefreshPlans();
  changed.Emit();
}

void Economy::CycleBuyAmount() {
  buyAmount = buyAmount == BuyAmount::kOne   ? BuyAmount::kTen
              : buyAmount == BuyAmount::kTen ? BuyAmount::kMax
                                             : BuyAmount::kOne;
  engine().prefs().SetInt(keys::kBulkBuy, static_cast<int>(buyAmount));
  UpdateTextValues();
}

int Economy::DiggerRoomLeft() {
  int left = INT_MAX;
  diggerRoomLeftAsked.Emit(left);
  return left;
}

// The purchases' own steps on copies of the values they change: the balance charged and the
// carry settled, the level up, the next price (and for EARNING the income first).
Economy::BulkPlan Economy::Plan(Upgrade upgrade) {
  BulkPlan plan;
  const int wanted = buyAmount == BuyAmount::kOne   ? 1
                     : buyAmount == BuyAmount::kTen ? 10
                                                    : kMaxLevelsAtOnce;
  int room = wanted;
  if (upgrade == Upgrade::kDigger) room = DiggersAtMax() ? 0 : std::min(wanted, DiggerRoomLeft());
  float coins = coinsTotal;
  float carry = coinsCarry;
  int level = upgrade == Upgrade::kSpeed    ? speedLvl
              : upgrade == Upgrade::kDigger ? diggerLvl
                                            : earningLvl;
  const int from = level;
  float price = upgrade == Upgrade::kSpeed    ? speedCoins
                : upgrade == Upgrade::kDigger ? diggerWorkerCoins
                                              : earningCoins;
  float income = rateOfCurrentWorkDoing;
  bool covered = true;
  int bought = 0;
  double total = 0;
  for (int i = 0; i < room; ++i) {
    if (!PositiveAmount(price)) break;
    covered = covered && price <= coins;
    // MAX buys while the balance covers; ten are priced whole, covered or not.
    if (!covered && buyAmount == BuyAmount::kMax) break;
    total += static_cast<double>(price);
    ++bought;
    coins -= price;
    coins += std::exchange(carry, 0.0f);
    level = engine::Next(level);
    if (upgrade == Upgrade::kSpeed) {
      price = UpgradePrice(level, levelNo, SpeedMultiplier(level));
    } else if (upgrade == Upgrade::kDigger) {
      price = UpgradePrice(level, levelNo, DiggerMultiplier(level));
    } else {
      income = GrownIncome(income, level);
      price = UpgradePrice(level, levelNo, EarnMultiplier(level));
    }
  }
  plan.levels = bought;
  plan.price = total;
  plan.incomeAfter = income;
  plan.affordable = bought > 0 && (buyAmount == BuyAmount::kMax || covered);
  // MAX with nothing affordable shows what the next level costs.
  if (bought == 0 && room > 0 && PositiveAmount(price)) {
    plan.levels = 1;
    plan.price = price;
    plan.incomeAfter =
        upgrade == Upgrade::kEarning ? GrownIncome(income, engine::Next(level)) : income;
  }
  plan.levelAfter = WrappedSum(from, plan.levels);
  return plan;
}

bool Economy::DiggersAtMax() {
  bool room = true;
  diggerRoomAsked.Emit(room);
  return !room;
}

float Economy::NextIncome() const {
  return GrownIncome(rateOfCurrentWorkDoing, engine::Next(earningLvl));
}

float Economy::Speed() {
  return static_cast<float>(speedLvl) * 2.0f;
}

void Economy::GenerateComplexity(std::optional<Upgrade> upgrade) {
  if (upgrade == Upgrade::kSpeed) {
    speedCoins = UpgradePrice(speedLvl, levelNo, SpeedMultiplier(speedLvl));
  } else if (upgrade == Upgrade::kDigger) {
    diggerWorkerCoins = UpgradePrice(diggerLvl, levelNo, DiggerMultiplier(diggerLvl));
  } else if (upgrade == Upgrade::kEarning) {
    rateOfCurrentWorkDoing = GrownIncome(rateOfCurrentWorkDoing, earningLvl);
    earningCoins = UpgradePrice(earningLvl, levelNo, EarnMultiplier(earningLvl));
  }
  SavePrefs();
  UpdateTextValues();
  engine().log().Info("Rate of Work Done : " + engine::FormatGeneral(rateOfCurrentWorkDoing));
}

// --- level timer and completion reward ---

void Economy::StartLevelBar() {
  if (!levelFillBar) {
    engine().ReportFault(this, "StartLevelBar", "levelFillBar is not set");
    return;
  }
  levelFillBar->fillAmount = 0;
  // A bar still running from before keeps running; each one completes on its own.
  std::weak_ptr<const void> alive = lifetime();
  // Linear: the bar shows the time left as it is, without seeming to stall near the end.
  engine()
      .tweens()
      .Fill(*levelFillBar, 1.0f, timeToCompleteLevel)
      .SetEase(engine::Ease::kLinear)
      .OnComplete([this, alive] {
        if (!alive.expired()) LevelBarComplete();
      });
}

void Economy::LevelBarComplete() {
  GenerateRewardForLevelCompletion();
  rewardWaiting_ = true;
  // Kept until claimed: a stop, a kill or a scene change before the claim offers it again.
  engine().prefs().SetFloat(keys::kLevelReward, rewardForLevelCompletion);
  levelPanelShown.Emit(true);
}

bool Economy::RestoreWaitingReward() {
  engine::PrefStore& prefs = engine().prefs();
  const float stored = prefs.GetFloat(keys::kLevelReward, keys::kLevelRewardNone);
  if (!std::isfinite(stored)) {
    engine().log().Warning("Economy: the stored level reward " + engine::FormatGeneral(stored) +
                           " cannot be played (\"" + std::string(keys::kLevelReward) +
                           "\"); the level bar starts over");
    prefs.SetFloat(keys::kLevelReward, keys::kLevelRewardNone);
    return false;
  }
  if (stored < 0) return false;
  rewardForLevelCompletion = stored;
  rewardWaiting_ = true;
  rewardShown.Emit(stored);
  if (levelFillBar) levelFillBar->fillAmount = 1;
  levelPanelShown.Emit(true);
  return true;
}

void Economy::GenerateRewardForLevelCompletion() {
  const float sum = (speedCoins + diggerWorkerCoins) + earningCoins;
  float divisor = 100;
  for (const RewardBand& band : kRewardBands) {
    if (levelNo <= band.up_to_level) {
      divisor = band.divisor;
      break;
    }
  }
  float reward = sum / divisor;
  if (diamondsTotal > 0) reward *= town::PaymentFactor(diamondsTotal);
  // Prices that levels past the largest int could not price give no number: no reward then,
  // rather than a balance that is no number either.
  if (!(std::isfinite(reward) && reward >= 0)) reward = 0;
  rewardForLevelCompletion = reward;
  rewardShown.Emit(reward);
}

void Economy::ClaimReward() {
  if (!rewardWaiting_) return;
  coinsTotal += rewardForLevelCompletion;
  NextLevel();
}

void Economy::RewardThePlayer() {
  // A video that ends after its level was claimed, or with no level completed, pays nothing.
  if (!rewardWaiting_) {
    engine().log().Info("No level reward waiting: the video pays nothing");
    return;
  }
  rewardForLevelCompletion = 2 * rewardForLevelCompletion;
  coinsTotal += rewardForLevelCompletion;
  NextLevel();
}

void Economy::NextLevel() {
  rewardWaiting_ = false;
  levelNo = engine::Next(levelNo);
  // Claimed in the same frame, so the same flush, as the balance rises: paid exactly once.
  engine().prefs().SetFloat(keys::kLevelReward, keys::kLevelRewardNone);
  SavePrefs();
  UpdateTextValues();
  levelPanelShown.Emit(false);
  StartLevelBar();
  rewardClaimed.Emit();
}

void Economy::ClaimRewardDubleUp() {
  // The panel stays open; a finished rewarded video comes back as RewardThePlayer.
  videoWanted.Emit();
}

void Economy::ShowInterstitial() {
  interstitialWanted.Emit();
}

float Economy::RewardPrice() {
  GenerateComplexity(std::nullopt);
  return rateOfCurrentWorkDoing;
}

std::string Economy::ToKMB(float num) {
  if (num > 1000000000.0f || num < -1000000000.0f) return engine::FormatScaled(num, 9, 3) + "B";
  if (num > 999999.0f || num < -999999.0f) return engine::FormatScaled(num, 6, 2) + "M";
  if (num > 999.0f || num < -999.0f) return engine::FormatScaled(num, 3, 1) + "K";
  return engine::FormatGeneral(num, 7);
}
