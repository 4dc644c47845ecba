// The banner over play while progress cannot be saved: shown once for each spell of failed saves,
// gone once saving works again, or after a while. Also, once, when a damaged save was kept aside
// at start and a new game began. Hosts without a screen say the same in the log.
#pragma once

#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace session {

class SaveNotice {
 public:
  // Called after every frame.
  void Tick(engine::Engine& engine);
  bool showing() const { return banner_ != nullptr; }

  static constexpr double kSeconds = 15;

 private:
  void Show(engine::Engine& engine, const std::string& text, bool kept_copy);

  int told_ = 0;  // spells of failure told so far
  bool told_kept_copy_ = false;
  bool about_kept_copy_ = false;  // the banner on screen tells of the kept copy
  engine::GameObject* banner_ = nullptr;
  double shown_at_ = 0;
};

}  // namespace session
