/*
 * Keeps the switch's state only in the prefs: scene start and toggle both end in Apply, which
 * rereads it for volume and label.
 */
#include "screens/sound_setting.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "progress/keys.h"

std::span<const engine::Operation> SoundSetting::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&SoundSetting::ToggleSound>("ToggleSound"),
  };
  return ops;
}

void SoundSetting::Start() {
  Apply();
}

bool SoundSetting::SoundOn() {
  return engine().prefs().GetInt(keys::kSoundOn, keys::kSoundOnDefault) != 0;
}

void SoundSetting::ToggleSound() {
  // Any nonzero value counts as on, so a stored 5 becomes 0, and the next toggle stores 1.
  engine().prefs().SetInt(keys::kSoundOn, SoundOn() ? 0 : 1);
  Apply();
}

void SoundSetting::Apply() {
  const bool on = SoundOn();
  engine().audioListener().volume = on ? 1.0f : 0.0f;
  if (label) label->text = on ? "SOUND: ON" : "SOUND: OFF";
}
