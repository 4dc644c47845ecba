// Cycles through the scene's camera rigs at the press of a button, one active at a time. Rigs
// under an inactive parent are passed over.
#pragma once

#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

class CameraManager : public engine::Component {
  ENGINE_COMPONENT(CameraManager)
 public:
  std::vector<engine::GameObject*> cameras;  // the rigs, each under a parent object

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // The next usable rig; when none is usable the current one stays.
  void ChangeCamera();

  int current() const { return currentCamera; }

 private:
  bool Usable(size_t index) const;
  void ShowOnly(size_t index);

  int currentCamera = 0;
};
