#include "screens/loading.h"

std::span<const engine::Operation> Loading::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&Loading::_Loading>("_Loading")};
  return ops;
}

void Loading::Start() {
  // Entered from a paused play screen too: the waits below are meant as real seconds.
  engine().time().set_timeScale(1);
  if (fillImag) engine().tweens().Fill(*fillImag, 1.0f, kBarSeconds).SetEase(engine::Ease::kLinear);
  Invoke("_Loading", kLoadAfterSeconds);
}

void Loading::_Loading() {
  async = engine().LoadSceneAsync(sceneToLoad);
  async->allowSceneActivation = true;
}
