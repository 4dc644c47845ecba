#include "flow/level_complete.h"

#include "flow/game_manager.h"
#include "platform/animator.h"
#include "platform/physics.h"
#include "platform/render.h"

void LevelComplete::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  // The marker on this object or the nearest ancestor that has one.
  if (auto* anim = gameObject().GetComponentInParent<engine::Animator>()) anim->set_enabled(false);
  if (auto* mesh = gameObject().GetComponentInParent<engine::MeshRenderer>())
    mesh->set_enabled(false);
  GameManager::instance(engine()).LevelComplete();
}
