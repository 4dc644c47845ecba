// Picks the components the frontend draws out of an object in one pass over its components.
// Components are told apart by their kind, one comparison each, which costs far less per frame
// than a chain of dynamic casts over every active object; a subclass of a platform class (a
// mesh renderer of the game's own) is drawn as that class.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace frontend {

struct UiParts {
  const engine::Canvas* canvas = nullptr;
  const engine::RectTransform* rect = nullptr;
  const engine::Image* image = nullptr;
  const engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  const engine::Dialog* dialog = nullptr;
};

struct WorldParts {
  const engine::MeshRenderer* mesh = nullptr;
  const engine::ParticleSystem* particles = nullptr;
  const engine::ParticleRenderer* particle_renderer = nullptr;
  const engine::Light* light = nullptr;
  const engine::Camera* camera = nullptr;
  engine::AudioSource* audio = nullptr;
  const engine::Animator* animator = nullptr;
  const engine::Canvas* canvas = nullptr;
};

inline UiParts FindUiParts(const engine::GameObject& o) {
  UiParts p;
  for (const auto& c : o.components()) {
    if (c->kind() == engine::ComponentKind::kRectTransform)
      p.rect = static_cast<const engine::RectTransform*>(c.get());
    else if (c->kind() == engine::ComponentKind::kImage)
      p.image = static_cast<const engine::Image*>(c.get());
    else if (c->kind() == engine::ComponentKind::kText)
      p.text = static_cast<const engine::Text*>(c.get());
    else if (c->kind() == engine::ComponentKind::kButton)
      p.button = static_cast<engine::Button*>(c.get());
    else if (c->kind() == engine::ComponentKind::kCanvas)
      p.canvas = static_cast<const engine::Canvas*>(c.get());
    else if (c->kind() == engine::ComponentKind::kDialog)
      p.dialog = static_cast<const engine::Dialog*>(c.get());
  }
  return p;
}

inline WorldParts FindWorldParts(const engine::GameObject& o) {
  WorldParts p;
  for (const auto& c : o.components()) {
    if (c->kind() == engine::ComponentKind::kMeshRenderer)
      p.mesh = static_cast<const engine::MeshRenderer*>(c.get());
    else if (c->kind() == engine::ComponentKind::kParticleSystem)
      p.particles = static_cast<const engine::ParticleSystem*>(c.get());
    else if (c->kind() == engine::ComponentKind::kParticleRenderer)
      p.particle_renderer = static_cast<const engine::ParticleRenderer*>(c.get());
    else if (c->kind() == engine::ComponentKind::kLight)
      p.light = static_cast<const engine::Light*>(c.get());
    else if (c->kind() == engine::ComponentKind::kCamera)
      p.camera = static_cast<const engine::Camera*>(c.get());
    else if (c->kind() == engine::ComponentKind::kAudioSource)
      p.audio = static_cast<engine::AudioSource*>(c.get());
    else if (c->kind() == engine::ComponentKind::kAnimator)
      p.animator = static_cast<const engine::Animator*>(c.get());
    else if (c->kind() == engine::ComponentKind::kCanvas)
      p.canvas = static_cast<const engine::Canvas*>(c.get());
  }
  return p;
}

// Lowest sortingOrder first; equal orders keep scene order.
inline void SortCanvases(std::vector<const engine::GameObject*>& roots) {
  std::stable_sort(roots.begin(), roots.end(), [](const auto* a, const auto* b) {
    return FindUiParts(*a).canvas->sortingOrder < FindUiParts(*b).canvas->sortingOrder;
  });
}

}  // namespace frontend
