// The settings object's store access: the four keys loaded and saved together, and the reset.
#include "progress/preferences.h"

#include <memory>
#include <string_view>
#include <vector>

#include "platform/prefs.h"
#include "progress/keys.h"

Preferences& Preferences::Instance(engine::Engine& e) {
  if (auto* p = e.GetSystem<Preferences>()) return *p;
  auto made = std::make_shared<Preferences>(e.prefs());
  Preferences& p = *made;
  p.Load();
  e.AddSystem(std::move(made));
  return p;
}

void Preferences::set_Sound(int value) {
  _sound = value;
  Save();
}

void Preferences::set_Level(int value) {
  _Level = value;
  Save();
}

void Preferences::set_UnlockLevel(int value) {
  _LevelUnlock = value;
  Save();
}

void Preferences::set_Score(int value) {
  _score = value;
  Save();
}

void Preferences::Load() {
  _sound = store_.GetInt(keys::kSound, keys::kSoundDefault);
  _Level = store_.GetInt(keys::kLevel, keys::kLevelDefault);
  _LevelUnlock = store_.GetInt(keys::kLevelUnlock, keys::kLevelUnlockDefault);
  _score = store_.GetInt(keys::kScore, keys::kScoreDefault);
}

void Preferences::Save() {
  store_.SetInt(keys::kSound, _sound);
  store_.SetInt(keys::kLevel, _Level);
  store_.SetInt(keys::kLevelUnlock, _LevelUnlock);
  store_.SetInt(keys::kScore, _score);
}

void Preferences::Reset() {
  // A purchase and a switch of the player's are not progress: they outlive the reset, written in
  // the same flush that clears the rest, so a stop in between loses neither.
  struct Kept {
    std::string_view key;
    int value;
  };
  std::vector<Kept> kept;
  for (std::string_view key :
       {keys::kRemoveAds, keys::kSoundOn, keys::kLanguage, keys::kNotation, keys::kLargeText,
        keys::kSafePalette, keys::kReducedMotion, keys::kHaptics})
    if (store_.HasKey(key)) kept.push_back({key, store_.GetInt(key)});
  store_.DeleteAll();
  for (const Kept& k : kept) store_.SetInt(k.key, k.value);
  store_.Flush();
  Load();
}
