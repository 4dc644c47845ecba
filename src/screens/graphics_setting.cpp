/*
 * Keeps two on/off switches in the stored preferences and shows them on two labels. The component
 * holds no copy of either: a toggle reads the stored choice, writes its opposite and has the
 * labels written again from the store. Opening the panel refreshes them too, so they agree with
 * what is stored by the time it shows.
 */
#include "screens/graphics_setting.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"

GraphicsChoice GraphicsChoice::Read(engine::Engine& e) {
  GraphicsChoice c;
  // Used only while the key has no stored value: a stored 0 wins over a host that has this on by
  // default.
  const int adaptive_default =
      e.app().adaptiveResolutionByDefault ? 1 : keys::kAdaptiveResolutionDefault;
  c.adaptive_resolution = e.prefs().GetInt(keys::kAdaptiveResolution, adaptive_default) != 0;
  c.battery_saver = e.prefs().GetInt(keys::kBatterySaver, keys::kBatterySaverDefault) != 0;
  return c;
}

std::span<const engine::Operation> GraphicsSetting::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&GraphicsSetting::Open>("OpenGraphics"),
      engine::Op<&GraphicsSetting::Close>("CloseGraphics"),
      engine::Op<&GraphicsSetting::ToggleAdaptiveResolution>("ToggleAdaptiveResolution"),
      engine::Op<&GraphicsSetting::ToggleBatterySaver>("ToggleBatterySaver"),
  };
  return ops;
}

void GraphicsSetting::Start() {
  ShowLabels();
}

void GraphicsSetting::Open() {
  ShowLabels();
  if (panel) panel->SetActive(true);
}

void GraphicsSetting::Close() {
  if (panel) panel->SetActive(false);
}

void GraphicsSetting::ToggleAdaptiveResolution() {
  // Read applies the default too, so with nothing stored and a default of on, the first press
  // stores 0.
  const bool on = GraphicsChoice::Read(engine()).adaptive_resolution;
  engine().prefs().SetInt(keys::kAdaptiveResolution, on ? 0 : 1);
  ShowLabels();
}

void GraphicsSetting::ToggleBatterySaver() {
  const bool on = GraphicsChoice::Read(engine()).battery_saver;
  engine().prefs().SetInt(keys::kBatterySaver, on ? 0 : 1);
  ShowLabels();
}

void GraphicsSetting::ShowLabels() {
  const GraphicsChoice c = GraphicsChoice::Read(engine());
  if (adaptiveLabel)
    adaptiveLabel->text = c.adaptive_resolution ? "RESOLUTION: FOLLOWS SPEED" : "RESOLUTION: FULL";
  if (saverLabel) saverLabel->text = c.battery_saver ? "BATTERY SAVER: ON" : "BATTERY SAVER: OFF";
}
