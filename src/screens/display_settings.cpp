/*
 * Turns the stored display choices into the engine's display state and runs the screens that
 * change them. A button writes its key to the store, then Changed applies the whole set again,
 * rewrites the labels and tells the listeners. Most labels are read from the display state, not
 * from the store, so the settings must have been applied before Relabel runs.
 */
#include "screens/display_settings.h"

#include "platform/prefs.h"
#include "progress/keys.h"

namespace {

// The stored language choices after "the device's": as keys::kLanguage counts them.
constexpr const char* kLanguageCodes[] = {"en", "es", "de"};
constexpr float kLargeTextScale = 1.3f;

// Any stored number but 0 counts as on; the default decides only while the key is absent.
bool On(const engine::PrefStore& p, std::string_view key, bool default_value) {
  return p.GetInt(key, default_value ? 1 : 0) != 0;
}

}  // namespace

void ApplyDisplaySettings(engine::Engine& e) {
  engine::Display& d = e.display();
  const engine::PrefStore& p = e.prefs();
  const int chosen = p.GetInt(keys::kLanguage, keys::kLanguageDefault);
  // Stored 1 to 3 pick "en", "es" and "de"; 0 or any other number falls back to the device's
  // locales. The limit of 3 must follow the length of kLanguageCodes, or the index runs past its
  // end.
  d.SetLanguage(chosen >= 1 && chosen <= 3 ? kLanguageCodes[chosen - 1]
                                           : d.PickLanguage(d.hostLocales));
  const int notation = p.GetInt(keys::kNotation, keys::kNotationDefault);
  // Anything but 1 or 2 gives the short form, unexpected numbers included.
  d.numbers.notation = notation == 1   ? engine::Notation::kFull
                       : notation == 2 ? engine::Notation::kScientific
                                       : engine::Notation::kShort;
  d.textScale = On(p, keys::kLargeText, false) ? kLargeTextScale : 1.0f;
  d.safePalette = On(p, keys::kSafePalette, false);
  d.reducedMotion = On(p, keys::kReducedMotion, false);
  // Off where the device has no haptics, but the stored choice stays as it is.
  d.haptics = d.hapticsAvailable && On(p, keys::kHaptics, true);
  // Goes up on every call, even when no setting differs.
  ++d.generation;
}

std::span<const engine::Operation> DisplaySettings::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&DisplaySettings::OpenLanguage>("OpenLanguage"),
      engine::Op<&DisplaySettings::OpenDisplay>("OpenDisplay"),
      engine::Op<&DisplaySettings::CloseScreens>("CloseScreens"),
      engine::Op<&DisplaySettings::NextNotation>("NextNotation"),
      engine::Op<&DisplaySettings::ToggleLargeText>("ToggleLargeText"),
      engine::Op<&DisplaySettings::TogglePalette>("TogglePalette"),
      engine::Op<&DisplaySettings::ToggleMotion>("ToggleMotion"),
      engine::Op<&DisplaySettings::ToggleHaptics>("ToggleHaptics"),
      engine::Op<&DisplaySettings::ChooseDevice>("ChooseDevice"),
      engine::Op<&DisplaySettings::ChooseEnglish>("ChooseEnglish"),
      engine::Op<&DisplaySettings::ChooseSpanish>("ChooseSpanish"),
      engine::Op<&DisplaySettings::ChooseGerman>("ChooseGerman"),
  };
  return ops;
}

void DisplaySettings::Start() {
  Relabel();
}

std::string DisplaySettings::NotationText(engine::Notation n) {
  switch (n) {
    case engine::Notation::kFull:
      return "NUMBERS: 1,234,567";
    case engine::Notation::kScientific:
      return "NUMBERS: 1.23e6";
    case engine::Notation::kShort:
      // Leaves the switch for the return below, which also covers a value outside the enum.
      break;
  }
  return "NUMBERS: 1.23M";
}

void DisplaySettings::OpenLanguage() {
  Relabel();
  if (languagePanel) languagePanel->SetActive(true);
}

void DisplaySettings::OpenDisplay() {
  Relabel();
  if (displayPanel) displayPanel->SetActive(true);
}

void DisplaySettings::CloseScreens() {
  if (languagePanel) languagePanel->SetActive(false);
  if (displayPanel) displayPanel->SetActive(false);
}

void DisplaySettings::NextNotation() {
  engine::PrefStore& p = engine().prefs();
  // Goes round short (0), full (1), scientific (2) and back: 2 + 1 = 3, and 3 % 3 = 0.
  p.SetInt(keys::kNotation, (p.GetInt(keys::kNotation, keys::kNotationDefault) + 1) % 3);
  Changed();
}

// The default must match the one ApplyDisplaySettings uses for the key. Haptics count as on while
// unset, so the first press reads 1 and stores 0; with a default of 0 it would store 1 and change
// nothing.
void DisplaySettings::Toggle(std::string_view key, int default_value) {
  engine::PrefStore& p = engine().prefs();
  p.SetInt(key, p.GetInt(key, default_value) != 0 ? 0 : 1);
  Changed();
}

void DisplaySettings::ToggleLargeText() {
  Toggle(keys::kLargeText, 0);
}
void DisplaySettings::TogglePalette() {
  Toggle(keys::kSafePalette, 0);
}
void DisplaySettings::ToggleMotion() {
  Toggle(keys::kReducedMotion, 0);
}
void DisplaySettings::ToggleHaptics() {
  if (!engine().display().hapticsAvailable) return;
  Toggle(keys::kHaptics, 1);
}

void DisplaySettings::Choose(int stored) {
  engine().prefs().SetInt(keys::kLanguage, stored);
  Changed();
}
void DisplaySettings::ChooseDevice() {
  Choose(0);
}
void DisplaySettings::ChooseEnglish() {
  Choose(1);
}
void DisplaySettings::ChooseSpanish() {
  Choose(2);
}
void DisplaySettings::ChooseGerman() {
  Choose(3);
}

// The order matters: the labels read what was just applied, and listeners find both settings and
// labels up to date.
void DisplaySettings::Changed() {
  ApplyDisplaySettings(engine());
  Relabel();
  changed.Emit();
}

void DisplaySettings::Relabel() {
  const engine::Display& d = engine().display();
  const auto state = [](engine::Text* t, const char* what, bool on) {
    if (t) t->text = std::string(what) + (on ? ": ON" : ": OFF");
  };
  if (notationLabel) notationLabel->text = NotationText(d.numbers.notation);
  state(largeTextLabel, "LARGER TEXT", d.textScale > 1);
  state(paletteLabel, "COLOUR-SAFE", d.safePalette);
  state(motionLabel, "LESS MOTION", d.reducedMotion);
  if (hapticsLabel)
    hapticsLabel->text = d.hapticsAvailable
                             ? std::string("VIBRATION") + (d.haptics ? ": ON" : ": OFF")
                             : "VIBRATION: NONE HERE";
  // The chosen language's button is marked.
  const int chosen = engine().prefs().GetInt(keys::kLanguage, keys::kLanguageDefault);
  // The position in the list is compared with the stored choice, so the faces must stand in the
  // order device, English, Spanish, German. With 0 stored the device button is marked, whichever
  // language is in effect.
  for (size_t i = 0; i < languageFaces.size(); ++i)
    if (languageFaces[i])
      languageFaces[i]->color = static_cast<int>(i) == chosen
                                    ? engine::Color{0.12f, 0.30f, 0.62f, 1}
                                    : engine::Color{0.30f, 0.33f, 0.40f, 1};
  for (size_t i = 0; i < languageLabels.size(); ++i)
    if (languageLabels[i]) {
      std::string& t = languageLabels[i]->text;
      // An old mark is taken off before a new one is set, so repeated calls never stack marks. The
      // length comes from the string because the tick takes several bytes in UTF-8.
      const bool marked = t.rfind("✓ ", 0) == 0;
      if (marked) t.erase(0, std::string("✓ ").size());
      if (static_cast<int>(i) == chosen) t = "✓ " + t;
    }
}
