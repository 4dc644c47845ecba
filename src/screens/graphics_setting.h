// The GRAPHICS screen of the play scene's settings: the world's resolution following the frame
// rate, and the battery saver. The switches are stored; the hosts read them each frame (see
// GraphicsChoice), so a change shows at once.
#pragma once

#include <span>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/ui.h"

// What the player chose, as stored; where nothing is stored, the host's default.
struct GraphicsChoice {
  bool adaptive_resolution = false;
  bool battery_saver = false;
  static GraphicsChoice Read(engine::Engine& e);
};

class GraphicsSetting : public engine::Component {
  ENGINE_COMPONENT(GraphicsSetting)
 public:
  engine::GameObject* panel = nullptr;  // the screen, a dialog
  engine::Text* adaptiveLabel = nullptr;
  engine::Text* saverLabel = nullptr;

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  void Open();
  void Close();
  void ToggleAdaptiveResolution();
  void ToggleBatterySaver();

 private:
  void ShowLabels();
};
