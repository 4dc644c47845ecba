// The texture scroll of OffSetMoving.
#include "digging/off_set_moving.h"

#include "platform/engine.h"

void OffSetMoving::Start() {
  rend = gameObject().GetComponent<engine::MeshRenderer>();
}

void OffSetMoving::Update() {
  if (!rend || !rend->material) return;
  const float t = engine().time().time();
  const float v = engine().input().GetAxis("Vertical");
  // With the clock at 8, the axis at 0.5 and the default speed, the offset becomes -(8 * 0.25 *
  // 0.5) = -1.
  rend->material->mainTextureOffset = {0, -(t * scrollSpeed * v)};
}
