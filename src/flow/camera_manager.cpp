#include "flow/camera_manager.h"

std::span<const engine::Operation> CameraManager::Operations() const {
  static const engine::Operation ops[] = {engine::Op<&CameraManager::ChangeCamera>("ChangeCamera")};
  return ops;
}

void CameraManager::Start() {
  if (!cameras.empty()) ShowOnly(0);
}

bool CameraManager::Usable(size_t index) const {
  const engine::GameObject* rig = cameras[index];
  if (!rig) return false;
  const engine::Transform* parent = rig->transform().parent();
  return !parent || parent->gameObject().activeInHierarchy();
}

void CameraManager::ChangeCamera() {
  const size_t n = cameras.size();
  if (n == 0) return;
  // One round at most: with no usable rig anywhere the search ends where it began.
  size_t next = static_cast<size_t>(currentCamera < 0 ? 0 : currentCamera);
  for (size_t tries = 0; tries < n; ++tries) {
    next = next + 1 >= n ? 0 : next + 1;
    if (Usable(next)) {
      currentCamera = static_cast<int>(next);
      ShowOnly(next);
      return;
    }
  }
}

void CameraManager::ShowOnly(size_t index) {
  // Off before on, so that two rigs are never active together.
  for (size_t i = 0; i < cameras.size(); ++i)
    if (cameras[i] && i != index) cameras[i]->SetActive(false);
  if (cameras[index]) cameras[index]->SetActive(true);
}
