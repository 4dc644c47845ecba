// The loading scene's controller: a bar that fills over 18 seconds and, 15 seconds after the
// scene starts, a background load of the next scene, which takes over as soon as it is ready.
// The bar neither waits for the load nor follows its progress.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/ui.h"

class Loading : public engine::Component {
  ENGINE_COMPONENT(Loading)
 public:
  static constexpr float kBarSeconds = 18.0f;
  static constexpr float kLoadAfterSeconds = 15.0f;

  std::string sceneToLoad = "GamePlay";
  engine::Image* fillImag = nullptr;         // the bar; its fill amount goes to 1
  std::shared_ptr<engine::AsyncLoad> async;  // the running load, once it has begun

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  void _Loading();
};
