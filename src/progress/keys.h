// Saved-progress keys: the one list of every name the game keeps in the preference store, with
// the default each reader passes. Every reader and writer uses these constants, so a key is
// spelt in one place only. Keys are case-sensitive and keep their leading underscores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keys {

// --- dig site ---
// Index of the dig area being dug (21 once the last area is finished).
inline constexpr std::string_view kCurrentDigArea = "currentDigArea";
inline constexpr int kCurrentDigAreaDefault = 0;
// Index, within the current area, of the next dig target.
inline constexpr std::string_view kCurrentDigTargets = "currentDigTargets";
inline constexpr int kCurrentDigTargetsDefault = 0;
// Number of digger upgrades bought; stops at the last digger man (saves of older versions may
// hold more, which bring no man and are played as they are).
inline constexpr std::string_view kDiggerManCount = "diggerManCount";
inline constexpr int kDiggerManCountDefault = 0;
// Walking and animation speed factor of the digger men.
inline constexpr std::string_view kDiggerManSpeed = "diggerManSpeed";
inline constexpr float kDiggerManSpeedDefault = 1.0f;
// The fastest stored speed played: some 40,000 purchases of +0.025, far past what any player
// affords, and slow enough that a frame never plays more dig strokes than the animator allows.
inline constexpr float kDiggerManSpeedMax = 1000.0f;
// What one SPEED purchase adds to the stored speed factor (the dig site's step, the card's figure).
inline constexpr float kDiggerManSpeedStep = 0.025f;
// Read at start-up but never written; nothing depends on them.
inline constexpr std::string_view kBulldozerCount = "bulldozerCount";
inline constexpr int kBulldozerCountDefault = -1;
inline constexpr std::string_view kBulldozerSpeed = "bulldozerSpeed";
inline constexpr float kBulldozerSpeedDefault = 1.0f;

// --- economy ---
// Always written and read as one group, in this order. The read defaults differ from the values
// of the economy's one-time initialisation; they only show for a key missing after it has run.
inline constexpr std::string_view kLevelNo = "_levelNo";
inline constexpr int kLevelNoDefault = 1;
inline constexpr std::string_view kCoinsTotal = "_coinsTotal";
inline constexpr float kCoinsTotalDefault = 0.0f;
// What stroke payments could not add to the balance yet (a float balance past a few million
// coins rounds small payments away); the next payment adds it first.
inline constexpr std::string_view kCoinsCarry = "_coinsCarry";
inline constexpr float kCoinsCarryDefault = 0.0f;
inline constexpr std::string_view kDiamondsTotal = "_diamondsTotal";
inline constexpr int kDiamondsTotalDefault = 0;
inline constexpr std::string_view kSpeedCoins = "_speedCoins";
inline constexpr float kSpeedCoinsDefault = 1.0f;
inline constexpr std::string_view kDiggerWorkerCoins = "_diggerWorkerCoins";
inline constexpr float kDiggerWorkerCoinsDefault = 2.0f;
inline constexpr std::string_view kEarningCoins = "_earningCoins";
inline constexpr float kEarningCoinsDefault = 3.0f;
inline constexpr std::string_view kRateOfCurrentWorkDoing = "_rateOfCurrentWorkDoing";
inline constexpr float kRateOfCurrentWorkDoingDefault = 0.01f;
inline constexpr std::string_view kSpeedLvl = "_speedLvl";
inline constexpr int kSpeedLvlDefault = 1;
inline constexpr std::string_view kDiggerLvl = "_diggerLvl";
inline constexpr int kDiggerLvlDefault = 1;
inline constexpr std::string_view kEarningLvl = "_earningLvl";
inline constexpr int kEarningLvlDefault = 1;
inline constexpr std::string_view kTimeToCompleteLevel = "_timeToCompleteLevel";
inline constexpr float kTimeToCompleteLevelDefault = 40.0f;
// 1 once the economy's one-time initialisation has run.
inline constexpr std::string_view kOncePrefs = "_oncePrefs";
inline constexpr int kOncePrefsDefault = 0;
// The TIME BONUS the level-complete panel offers and the player has not claimed yet: the coins
// of the plain claim, written when the level bar runs out. Negative (or missing) when none
// waits; a claim sets it back in the same frame as the balance rises, so one flush carries both.
inline constexpr std::string_view kLevelReward = "_levelReward";
inline constexpr float kLevelRewardNone = -1.0f;

// --- earnings while away ---
// Written every frame of the play scene, so that each flush carries them: the wall clock of
// the last moment the dig site was seen (whole seconds since kAwayClockEpoch, so that 32 bits
// reach 2092) and the work pace of that moment (coins per second).
inline constexpr std::string_view kAwayClock = "_awayClock";
inline constexpr std::string_view kAwayPace = "_awayPace";
inline constexpr int64_t kAwayClockEpoch = 1704067200;  // 2024-01-01 00:00:00 UTC
// The latest wall clock the dig site was ever seen at, in the same units: it never goes back,
// so a clock set back and then forward pays only for time after it. A store without it reads
// it from kAwayClock.
inline constexpr std::string_view kAwayClockHigh = "_awayClockHigh";
// The latest wall clock a player's run (the system's clock) saw the dig site at, in the same
// units, and 1 while the marks above were last moved on by a frame clock (a headless run, a
// screenshot, a scripted page): its moments are play time, not the player's, so a player's
// start measures the absence from the real mark and pays nothing for the headless play.
inline constexpr std::string_view kAwayClockReal = "_awayClockReal";
inline constexpr std::string_view kAwayClockFrames = "_awayClockFrames";
// What the "Welcome back" panel offers and the player has not collected yet: the coins and the
// time away they are for. Collecting sets both to 0 in the same frame as the balance rises.
inline constexpr std::string_view kAwayCoins = "_awayCoins";
inline constexpr float kAwayCoinsDefault = 0.0f;
inline constexpr std::string_view kAwaySeconds = "_awaySeconds";
inline constexpr int kAwaySecondsDefault = 0;

// --- construction ---
// Index of the building under construction; buildings up to it are shown.
inline constexpr std::string_view kCurrentBuilding = "_currentBuilding";
inline constexpr int kCurrentBuildingDefault = 0;
// Parts already placed on one building: this prefix immediately followed by the building
// object's name. Renaming a building object loses its saved progress.
inline constexpr std::string_view kTotalPartsHaveBuildPrefix = "totalPartsHaveBuild";
inline constexpr int kTotalPartsHaveBuildDefault = 0;
inline std::string TotalPartsHaveBuild(std::string_view building_name) {
  std::string key(kTotalPartsHaveBuildPrefix);
  key += building_name;
  return key;
}

// --- advertising ---
// 1 switches every advert off; any other value shows them.
inline constexpr std::string_view kRemoveAds = "removeAds";
inline constexpr int kRemoveAdsDefault = 0;

// --- start-up and menus ---
// 1 once the player has accepted the privacy policy.
inline constexpr std::string_view kPrivacy = "_privacy";
inline constexpr int kPrivacyDefault = 0;
// The menus' settings object, loaded and saved as one group in this order.
inline constexpr std::string_view kSound = "_sound";
inline constexpr int kSoundDefault = 0;
inline constexpr std::string_view kLevel = "_Level";  // the selected level, counted from 1
inline constexpr int kLevelDefault = 0;
inline constexpr std::string_view kLevelUnlock = "_LevelUnlock";  // highest unlocked button
inline constexpr int kLevelUnlockDefault = 0;
inline constexpr std::string_view kScore = "_score";
inline constexpr int kScoreDefault = 0;
// The player's sound switch: 0 silences the game, anything else plays it. Its own key: the
// settings object's "_sound" reads 0 on every store it has saved, which would mean silence.
inline constexpr std::string_view kSoundOn = "_soundOn";
inline constexpr int kSoundOnDefault = 1;
// The GRAPHICS screen's switches, 1 on. The world's resolution following the frame rate (the
// page always lets it; the window only when this or its command line says so), and the
// battery saver (at most 30 frames a second, the world at fewer pixels).
inline constexpr std::string_view kAdaptiveResolution = "_adaptiveResolution";
inline constexpr int kAdaptiveResolutionDefault = 0;
inline constexpr std::string_view kBatterySaver = "_batterySaver";
inline constexpr int kBatterySaverDefault = 0;

// --- towns ---
// Towns founded so far (0 while the first town is played). Founding a new town writes these
// with the new town's starting values in one flush; a save without them plays the first town.
inline constexpr std::string_view kTownCount = "_townCount";
inline constexpr int kTownCountDefault = 0;
// Buildings finished in the towns before this one, and the most finished in any one town.
inline constexpr std::string_view kEarlierTownsBuildings = "_earlierTownsBuildings";
inline constexpr int kEarlierTownsBuildingsDefault = 0;
inline constexpr std::string_view kBestTown = "_bestTown";
inline constexpr int kBestTownDefault = 0;
// Diamonds the last founding paid; the founding moment of the new town shows them once and
// sets this back to 0.
inline constexpr std::string_view kFoundingPaid = "_foundingPaid";
inline constexpr int kFoundingPaidDefault = 0;

// --- statistics and achievements (over every town) ---
// Full blocks dug, coins paid for work and level rewards, and whole seconds of play (also what
// an import or a backup shows as the time played beside this device's town).
inline constexpr std::string_view kStatBlocks = "_statBlocks";
inline constexpr int kStatBlocksDefault = 0;
inline constexpr std::string_view kStatCoins = "_statCoins";
inline constexpr float kStatCoinsDefault = 0.0f;
inline constexpr std::string_view kStatSeconds = "_statSeconds";
inline constexpr int kStatSecondsDefault = 0;
// 1 once an achievement is reached: this prefix and the achievement's id.
inline constexpr std::string_view kAchievementPrefix = "_achievement.";
inline std::string Achievement(std::string_view id) {
  std::string key(kAchievementPrefix);
  key += id;
  return key;
}

// --- play settings ---
// How many levels a tap of an upgrade card buys: 0 one, 1 ten, 2 as many as the balance covers.
inline constexpr std::string_view kBulkBuy = "_bulkBuy";
inline constexpr int kBulkBuyDefault = 0;
// The foremen, each 0 while not bought, 1 bought and at work, 2 bought and switched off; and what
// the next one is paid with, 0 coins, 1 diamonds.
inline constexpr std::string_view kForemanBuyer = "_foremanBuyer";
inline constexpr std::string_view kForemanClaimer = "_foremanClaimer";
inline constexpr std::string_view kForemanBuilder = "_foremanBuilder";
inline constexpr int kForemanDefault = 0;
inline constexpr std::string_view kForemenPayWith = "_foremenPayWith";
inline constexpr int kForemenPayWithDefault = 0;

// --- every key ---
// The names above and the prefixes of names made per object: the store reads only rows of these
// keys from the file, so that rows of any other name cost nothing. A new key goes here too.
inline constexpr std::string_view kAllNames[] = {
    kCurrentDigArea,
    kCurrentDigTargets,
    kDiggerManCount,
    kDiggerManSpeed,
    kBulldozerCount,
    kBulldozerSpeed,
    kLevelNo,
    kCoinsTotal,
    kCoinsCarry,
    kDiamondsTotal,
    kSpeedCoins,
    kDiggerWorkerCoins,
    kEarningCoins,
    kRateOfCurrentWorkDoing,
    kSpeedLvl,
    kDiggerLvl,
    kEarningLvl,
    kTimeToCompleteLevel,
    kOncePrefs,
    kAwayClock,
    kAwayPace,
    kAwayClockHigh,
    kAwayCoins,
    kAwaySeconds,
    kCurrentBuilding,
    kRemoveAds,
    kPrivacy,
    kSound,
    kLevel,
    kLevelUnlock,
    kScore,
    kSoundOn,
    kAdaptiveResolution,
    kBatterySaver,
    kLevelReward,
    kAwayClockReal,
    kAwayClockFrames,
    kTownCount,
    kEarlierTownsBuildings,
    kBestTown,
    kFoundingPaid,
    kStatBlocks,
    kStatCoins,
    kStatSeconds,
    kBulkBuy,
    kForemanBuyer,
    kForemanClaimer,
    kForemanBuilder,
    kForemenPayWith,
};
inline constexpr std::string_view kAllPrefixes[] = {kTotalPartsHaveBuildPrefix, kAchievementPrefix};

}  // namespace keys
