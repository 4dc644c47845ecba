// The settings object's store access: the four keys loaded and saved together, and the reset.
#include "scenes/preferences.h"

#include <memory>

#include "progress/keys.h"

Preferences& Preferences::Instance(engine::Engine& e) {
  if (auto* p = e.GetSystem<Preferences>()) return *p;
  auto made = std::make_shared<Preferences>(e.prefs());
  // Taken before the pointer is moved away; the move hands over ownership and leaves the object
  // where it is, so the reference stays good.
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

// Stores the value as given, without comparing it to the old count, so a lower one locks level
// buttons again.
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
  store_.DeleteAll();
  store_.Flush();
  // Without this reload the fields would keep their old values, and the next setter's Save would
  // write all four back.
  Load();
}
