// The small settings object of the menus and the play screen: the sound setting, the current
// level (counted from 1), the unlock count (index of the highest open level button) and a
// score, kept in the preference store as one group of four keys.
//
// There is one per running game and it needs no scene object: the engine keeps it among its
// frame systems, so it is made on first use, outlives every scene load and goes with the engine
// whose store it reads. Its frame step does nothing.
#pragma once

#include "platform/engine.h"

class Preferences : public engine::FrameSystem {
 public:
  explicit Preferences(engine::PrefStore& store) : store_(store) {}

  // The shared object of this game; the first use makes it and loads the four values.
  static Preferences& Instance(engine::Engine& e);

  // Reading returns the field; writing stores it and saves all four at once.
  int Sound() const { return _sound; }
  void set_Sound(int value);
  int Level() const { return _Level; }
  void set_Level(int value);
  int UnlockLevel() const { return _LevelUnlock; }
  void set_UnlockLevel(int value);
  int Score() const { return _score; }
  void set_Score(int value);

  // Reads the four keys (0 for a missing one).
  void Load();
  // Writes the four keys; the store writes them to disk on its own schedule.
  void Save();
  // Clears the whole store (every subsystem's progress and the privacy consent) but for the NO
  // ADS purchase and the sound switch, writes that out at once, and reloads, so all four values
  // become 0.
  void Reset();

  void Step(engine::Engine& /*engine*/, float /*scaled_dt*/) override {}

 private:
  engine::PrefStore& store_;
  // Start values of a new object; Load replaces them at once.
  int _sound = 1;
  int _Level = 1;
  int _LevelUnlock = 1;
  int _score = 0;
};
