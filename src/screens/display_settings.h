// The player's display settings as stored, applied to the engine's Display: the language (the
// device's where the game has it), the notation of amounts, larger text, the colour-blind-safe
// palette, reduced motion and haptics. ApplyDisplaySettings runs at every start; the LANGUAGE
// and DISPLAY screens of the play scene's settings press this component's operations, which
// store the choice, apply it at once and relabel their buttons.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/signal.h"
#include "platform/ui.h"

// Reads the stored settings into the engine's Display (the host's locales choose the language
// while the player has chosen none).
void ApplyDisplaySettings(engine::Engine& e);

class DisplaySettings : public engine::Component {
  ENGINE_COMPONENT(DisplaySettings)
 public:
  // Set in the scene: the labels that say a setting's state, and a button per language choice
  // (the device's first, then each language the game has).
  engine::Text* notationLabel = nullptr;
  engine::Text* largeTextLabel = nullptr;
  engine::Text* paletteLabel = nullptr;
  engine::Text* motionLabel = nullptr;
  engine::Text* hapticsLabel = nullptr;
  std::vector<engine::Text*> languageLabels;
  std::vector<engine::Image*> languageFaces;
  engine::GameObject* languagePanel = nullptr;  // the LANGUAGE screen
  engine::GameObject* displayPanel = nullptr;   // the DISPLAY screen
  // Told after every change, so that what shows amounts writes them again.
  engine::Signal<> changed;

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  void OpenLanguage();
  void OpenDisplay();
  void CloseScreens();
  void NextNotation();
  void ToggleLargeText();
  void TogglePalette();
  void ToggleMotion();
  void ToggleHaptics();
  // Language choices: the device's, then English, Spanish, German.
  void ChooseDevice();
  void ChooseEnglish();
  void ChooseSpanish();
  void ChooseGerman();

  // The label texts, in English (the screen shows them in the player's language).
  static std::string NotationText(engine::Notation n);

 private:
  void Choose(int stored);
  void Toggle(std::string_view key, int default_value);
  void Changed();
  void Relabel();
};
