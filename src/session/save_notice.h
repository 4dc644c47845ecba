// The banner over play while progress cannot be saved: shown once for each spell of failed saves,
// gone once saving works again, or after a while. Hosts without a screen say the same in the log.
#pragma once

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
  int told_ = 0;  // spells of failure told so far
  engine::GameObject* banner_ = nullptr;
  double shown_at_ = 0;
};

}  // namespace session
