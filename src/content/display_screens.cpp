// The play scene's LANGUAGE and DISPLAY screens, opened from the settings: the language list
// (the device's, then each the game has, by its own name) and the display switches (notation of
// amounts, larger text, colour-blind-safe palette, less motion, vibration). Each choice is
// stored and applied at once (screens/display_settings.h).
#include <string>

#include "content/kit.h"
#include "content/screens.h"
#include "progress/economy.h"
#include "screens/display_settings.h"

namespace content {

namespace {

constexpr Color kChoice{0.30f, 0.33f, 0.40f, 1};

// A wide button in a screen's column, row `row` from the top; returns its label.
engine::Text* Row(engine::Engine& e, engine::Transform* box, const std::string& name, int row,
                  Color c, const std::string& label, DisplaySettings& s, const std::string& op,
                  engine::Image** face = nullptr) {
  auto& b = UiButton(e, name, box,
                     At({0.5f, 1}, {0, -270.0f - 180.0f * static_cast<float>(row)}, {760, 150}), c,
                     label, s, op, 46);
  if (face) *face = b.gameObject().GetComponent<engine::Image>();
  return b.gameObject().GetComponentInChildren<engine::Text>();
}

}  // namespace

void AddDisplayScreens(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs) {
  engine::GameObject& host = e.CreateObject("DisplaySettings");
  auto& s = host.AddComponent<DisplaySettings>();
  UiButton(e, "BtnLanguage", settings, SettingsSlot(1, 1), palette::kButtonBlue, "LANGUAGE", s,
           "OpenLanguage", 44);
  UiButton(e, "BtnDisplay", settings, SettingsSlot(1, 2), palette::kButtonBlue, "DISPLAY", s,
           "OpenDisplay", 44);

  auto* language = Window(e, "pnLanguage", dialogs, kSettingsWindowSize, "LANGUAGE", palette::kText,
                          s.languagePanel);
  s.languagePanel->GetComponent<engine::Dialog>()->opensOver = true;
  const struct {
    const char* name;
    const char* label;
    const char* op;
  } choices[] = {{"BtnDeviceLanguage", "DEVICE LANGUAGE", "ChooseDevice"},
                 {"BtnEnglish", "English", "ChooseEnglish"},
                 {"BtnSpanish", "Español", "ChooseSpanish"},
                 {"BtnGerman", "Deutsch", "ChooseGerman"}};
  int row = 0;
  for (const auto& c : choices) {
    engine::Image* face = nullptr;
    s.languageLabels.push_back(Row(e, language, c.name, row++, kChoice, c.label, s, c.op, &face));
    s.languageFaces.push_back(face);
  }
  UiButton(e, "BtnLanguageBack", language, At({0.5f, 0}, {0, 100}, {560, 160}),
           palette::kButtonGreen, "BACK", s, "CloseScreens", 52);

  auto* display = Window(e, "pnDisplay", dialogs, kSettingsWindowSize, "DISPLAY", palette::kText,
                         s.displayPanel);
  s.displayPanel->GetComponent<engine::Dialog>()->opensOver = true;
  s.notationLabel =
      Row(e, display, "BtnNotation", 0, palette::kButtonBlue, "NUMBERS: 1.23M", s, "NextNotation");
  s.largeTextLabel = Row(e, display, "BtnLargeText", 1, palette::kButtonBlue, "LARGER TEXT: OFF", s,
                         "ToggleLargeText");
  s.paletteLabel = Row(e, display, "BtnPalette", 2, palette::kButtonBlue, "COLOUR-SAFE: OFF", s,
                       "TogglePalette");
  s.motionLabel =
      Row(e, display, "BtnMotion", 3, palette::kButtonBlue, "LESS MOTION: OFF", s, "ToggleMotion");
  s.hapticsLabel =
      Row(e, display, "BtnHaptics", 4, palette::kButtonBlue, "VIBRATION: OFF", s, "ToggleHaptics");
  UiButton(e, "BtnDisplayBack", display, At({0.5f, 0}, {0, 100}, {560, 160}), palette::kButtonGreen,
           "BACK", s, "CloseScreens", 52);

  // Amounts are written by the economy in the notation asked: a change writes them again.
  if (auto* economy = e.FindObjectOfType<Economy>())
    s.changed.Connect(*economy, &Economy::UpdateTextValues);
}

}  // namespace content
