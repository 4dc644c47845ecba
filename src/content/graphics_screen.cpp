// The GRAPHICS screen, opened from the play scene's settings: whether the world's resolution
// follows the frame rate, and the battery saver.
#include "content/kit.h"
#include "content/screens.h"
#include "screens/graphics_setting.h"

namespace content {

// Hangs one GraphicsSetting on the holder and wires everything to it: a button in the settings
// opens a window among the dialogs, whose two toggles and DONE button call back into the same
// component by operation name, so those strings must match its operations.
void AddGraphicsScreen(engine::Engine& e, engine::Transform* dialogs, engine::Transform* settings,
                       engine::GameObject& holder) {
  auto& graphics = holder.AddComponent<GraphicsSetting>();
  UiButton(e, "BtnGraphics", settings, SettingsSlot(0, 3), palette::kSteel, "GRAPHICS", graphics,
           "OpenGraphics", 44);
  // Window fills in graphics.panel, which the next statement dereferences, so this call has to
  // come first.
  auto* box =
      Window(e, "pnGraphics", dialogs, {860, 900}, "GRAPHICS", palette::kText, graphics.panel);
  graphics.panel->GetComponent<engine::Dialog>()->opensOver = true;  // over the settings
  // Keeps the caption inside the button, not the button itself.
  graphics.adaptiveLabel =
      UiButton(e, "BtnAdaptiveResolution", box, At({0.5f, 1}, {0, -260}, {760, 150}),
               palette::kButtonBlue, "RESOLUTION: FULL", graphics, "ToggleAdaptiveResolution", 40)
          .gameObject()
          .GetComponentInChildren<engine::Text>();
  UiText(e, "AdaptiveNote", box, At({0.5f, 1}, {0, -370}, {760, 60}),
         "fewer pixels for the town while frames run slow", 30, palette::kText);
  // This pair repeats the one above 230 lower: -260 becomes -490, and the note's -370 becomes
  // -600.
  graphics.saverLabel =
      UiButton(e, "BtnBatterySaver", box, At({0.5f, 1}, {0, -490}, {760, 150}),
               palette::kButtonBlue, "BATTERY SAVER: OFF", graphics, "ToggleBatterySaver", 40)
          .gameObject()
          .GetComponentInChildren<engine::Text>();
  UiText(e, "SaverNote", box, At({0.5f, 1}, {0, -600}, {760, 60}),
         "30 frames a second, a softer town", 30, palette::kText);
  // Anchored to the bottom edge, unlike the rows above, so a change of window height moves it
  // relative to them.
  UiButton(e, "BtnCloseGraphics", box, At({0.5f, 0}, {0, 100}, {560, 150}), palette::kButtonGreen,
           "DONE", graphics, "CloseGraphics", 52);
}

}  // namespace content
