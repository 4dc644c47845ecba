// The settings' KEYS button and its panel: the desktop's keys (content/shortcuts.h) and what
// each presses, line by line, in the window and in a browser with a keyboard alike.
#include "content/screens.h"
#include "content/shortcuts.h"
#include "screens/keys_panel.h"

namespace content {

void AddKeysScreen(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs) {
  auto& keys = dialogs->gameObject().AddComponent<KeysPanel>();
  UiButton(e, "BtnKeys", settings, SettingsSlot(0, 4), palette::kSteel, "KEYS", keys, "OpenKeys",
           44);
  constexpr float kRow = 92;
  auto* box = Window(e, "pnKeys", dialogs, {900, 1360}, "KEYS", palette::kText, keys.panel);
  // Over the settings it was opened from; they come back when it closes.
  keys.panel->GetComponent<engine::Dialog>()->opensOver = true;
  UiText(e, "Intro", box, At({0.5f, 1}, {0, -200}, {800, 60}), "On a keyboard, in play:", 38);
  float y = -290;
  const auto row = [&](std::string_view key, std::string_view what) {
    UiText(e, "Key", box, At({0.5f, 1}, {-270, y}, {200, 80}), std::string(key), 44, palette::kGold,
           engine::TextAlign::kCenter, true);
    ShrinkToFit(UiText(e, "What", box, At({0.5f, 1}, {110, y}, {560, 80}), std::string(what), 38,
                       palette::kText, engine::TextAlign::kLeft));
    y -= kRow;
  };
  for (const Shortcut& s : kShortcuts) row(s.key, s.what);
  row("Esc", "back, as a phone's back button");
  UiButton(e, "BtnKeysClose", box, At({0.5f, 0}, {0, 110}, {400, 160}), palette::kButtonGreen,
           "CLOSE", keys, "CloseKeys", 52);
}

}  // namespace content
