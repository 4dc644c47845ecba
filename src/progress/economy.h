// The economy of the play scene: the coin balance, the income of each dig stroke, the three
// upgrades (work speed, digger workers, earnings) with their levels and prices, the level timer
// bar and the level-complete reward.
//
// The preference store is the lasting truth: every change saves the eleven stored values at
// once, and every refresh of the HUD reads them back first. The fields are a working copy; the
// HUD's texts are formatted by HudView from them (hud/hud_view.h).
// A level reward not claimed yet is stored beside them, so the panel outlives a stop.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/signal.h"
#include "platform/ui.h"
#include "progress/work_pace.h"

class Economy : public engine::Component {
  ENGINE_COMPONENT(Economy)
 public:
  // The level timer bar (fill amount 0 to 1): the level timer is a tween on its fill. The
  // level-complete panel is the HUD's, shown and hidden through `levelPanelShown`; the HUD's
  // texts are HudView's, fed by `changed` and `rewardShown`.
  engine::Image* levelFillBar = nullptr;

  float timeToCompleteLevel = 0;       // seconds of one level; stored
  float rewardForLevelCompletion = 0;  // coins of the level just completed; memory only
  int levelNo = 0;                     // stored from here on
  float coinsTotal = 0;
  float coinsCarry = 0;   // paid for strokes but not yet in coinsTotal; stored beside it
  int diamondsTotal = 0;  // paid by founding a new town; each raises every payment
  float speedCoins = 0;   // price of the next step of each upgrade
  float diggerWorkerCoins = 0;
  float earningCoins = 0;
  int speedLvl = 0;
  int diggerLvl = 0;
  int earningLvl = 0;
  float rateOfCurrentWorkDoing = 0;  // coins paid per dig stroke

  static constexpr engine::ManagerSlot<Economy> Instance{"Economy.Instance"};

  // How many levels a tap of an upgrade card buys; the player's choice, stored on its own.
  enum class BuyAmount { kOne, kTen, kMax };
  // The most levels one MAX buys: each is a whole purchase (saved, shown, logged), and a frame
  // has room for this many.
  static constexpr int kMaxLevelsAtOnce = 1000;
  enum class Upgrade { kSpeed, kDigger, kEarning };
  // What a tap of an upgrade card would buy now: the levels, their prices together, and whether
  // the balance covers them all (ten: all ten, or up to the upgrade's end; MAX: at least one).
  // Worked out with the same steps as the purchases, so the levels are what they buy.
  struct BulkPlan {
    int levels = 0;
    int levelAfter = 0;  // the upgrade's level after them
    double price = 0;
    float incomeAfter = 0;  // EARNING: the income per stroke after the levels
    bool affordable = false;
  };
  BuyAmount buyAmount = BuyAmount::kOne;

  // What the economy announces; the scene's content connects the listeners.
  // Upgrades bought that the dig site carries out.
  engine::Signal<> speedBought{"DigManager.instance"};
  engine::Signal<> diggerBought{"DigManager.instance"};
  // Whether the dig site has a man left to bring in: a listener with none sets false. Nobody
  // listening (no dig site) leaves room, and the purchase goes on as it always did.
  engine::Signal<bool&> diggerRoomAsked{"DigManager.instance"};
  // How many more digger purchases bring a man in; nobody listening leaves it unbounded.
  engine::Signal<int&> diggerRoomLeftAsked{"DigManager.instance"};
  // Adverts wanted: the banner at the start, the video of the double claim, the interstitial
  // button. Nobody listening means no advert.
  engine::Signal<> bannerWanted{"Ads.Instance"};
  engine::Signal<> videoWanted{"Ads.Instance"};
  engine::Signal<> interstitialWanted{"Ads.Instance"};
  // For the player's eyes and ears: a work payment of this many coins, a level reward claimed.
  // A work payment carries where it happened (a stroke's block), for the number that rises there.
  engine::Signal<float, engine::Vec3> paid{"the payment feedback"};
  engine::Signal<> rewardClaimed{"the payment feedback"};
  // The stored values were read back after a change: the HUD shows them. A completed level's
  // reward is offered (a bar's end, or one restored from the store).
  engine::Signal<> changed{"the HUD view"};
  engine::Signal<float> rewardShown{"the HUD view"};
  // The level-complete panel: shown when a reward waits, hidden when it is claimed.
  engine::Signal<bool> levelPanelShown{"the level-complete panel"};

  void Awake() override;
  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // One work payment; the dig site asks for it 0.3 s after each dig stroke, with where the
  // stroke happened. Without a place (the operation, tests) it is shown at the origin.
  void AddCoins();
  void AddCoinsAt(engine::Vec3 where);
  // The three upgrade buttons: speed, one more digger man, higher earnings. Each buys the levels
  // the buy amount says, one purchase after another, all in this call: one; ten (or up to the
  // full crew), or none unless the balance covers them all; MAX as many as it covers.
  void AddSpeed();
  void AddDiggerWorker();
  void AddBuilderWorker();
  // The switch beside the cards: one, ten, MAX, one again; stored at once.
  void CycleBuyAmount();
  BulkPlan Plan(Upgrade upgrade);
  // The plan the card shows, as of the last refresh of the HUD (ten and MAX only).
  const BulkPlan& shownPlan(Upgrade upgrade) const { return shown_[static_cast<int>(upgrade)]; }
  // The switch's label: "×1", "×10", "MAX".
  static std::string BuyAmountLabel(BuyAmount amount);
  float Speed();
  // Every digger man works already: the DIGGER card shows MAX, and a tap buys nothing and costs
  // nothing. Saves that bought past the last man (older versions) show MAX too.
  bool DiggersAtMax();
  // The income per stroke after the next EARNING step, by the rule that step follows.
  float NextIncome() const;

  // Coins credited from outside the dig site's payments (earnings while away), saved and shown
  // as a payment is; they do not count towards the work pace.
  void CreditCoins(float coins);
  // Pays for something that is not an upgrade (a foreman) from the balance or the diamonds,
  // saved and shown at once. False, and nothing taken, when they do not cover it.
  bool SpendCoins(float coins);
  bool SpendDiamonds(int diamonds);
  // Coins per second that work payments brought over the last minutes of game time.
  float CurrentWorkPace();
  // Starts the pace measure from a pace measured before (the last run's).
  void SeedWorkPace(float coins_per_second);

  // The stored values of a first start, with the diamonds given: a new game or a new town.
  static void SaveStartingValues(engine::PrefStore& prefs, int diamonds);
  // What one dig stroke pays: the rate, raised by the diamonds held.
  float Payment() const;

  void SavePrefs();
  void ReadPrefs();
  // Reads the stored values back and tells the HUD (`changed`).
  void UpdateTextValues();
  // New price of one upgrade after its purchase (for EARNING the income first); none
  // recomputes nothing. Always saves, refreshes and logs.
  void GenerateComplexity(std::optional<Upgrade> upgrade);

  // Level timer and completion reward.
  void StartLevelBar();
  void GenerateRewardForLevelCompletion();
  // The stored level reward not claimed before the game stopped: the panel again, the same
  // amount, the bar full. False when the store holds none.
  bool RestoreWaitingReward();
  void ClaimReward();         // plain claim
  void ClaimRewardDubleUp();  // asks for a rewarded video; the video network pays
  void RewardThePlayer();     // a finished rewarded video: double reward, next level
  void ShowInterstitial();
  float RewardPrice();
  // Whether a completed level's reward is still waiting to be claimed; either claim pays it once.
  bool rewardWaiting() const { return rewardWaiting_; }

  // Short form of an amount: 1500 gives "1.5K", 1234567 "1.23M", 2.5e9 "2.5B".
  static std::string ToKMB(float num);

 private:
  void RefuseUnplayableValues();
  // One level of each upgrade, as one tap bought before there were bulk amounts.
  bool BuySpeedOnce();
  bool BuyDiggerOnce();
  bool BuyEarningOnce();
  void Buy(Upgrade upgrade);
  // The card texts of the buy amount in force (one: as they always were).
  void RefreshPlans();
  int DiggerRoomLeft();
  bool Affordable(float price) const;
  // Takes a price from the balance; the stroke carry is settled with it, since the lower
  // balance can take it.
  void Charge(float price);
  // Completion of one bar: the reward, then the panel.
  void LevelBarComplete();
  // What both claims do after crediting: next level number, save, refresh, close, next bar.
  void NextLevel();

  // Set when a bar completes, cleared by the claim that pays it: a plain claim and a video's end
  // landing together, or a video finishing after the plain claim, pay one reward, not two.
  bool rewardWaiting_ = false;

  WorkPace pace_;
  bool buying_ = false;  // within a bulk purchase: the texts wait for its end
  BulkPlan shown_[3];
};
