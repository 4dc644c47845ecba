// Picks the components the frontend draws out of an object in one pass over its components.
// Components are told apart by class name, which costs far less per frame than a chain of
// dynamic casts over every active object.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/animator.h"
#include "platform/engine.h"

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
    const std::string_view n = c->ClassName();
    if (n == "RectTransform")
      p.rect = static_cast<const engine::RectTransform*>(c.get());
    else if (n == "Image")
      p.image = static_cast<const engine::Image*>(c.get());
    else if (n == "Text")
      p.text = static_cast<const engine::Text*>(c.get());
    else if (n == "Button")
      p.button = static_cast<engine::Button*>(c.get());
    else if (n == "Canvas")
      p.canvas = static_cast<const engine::Canvas*>(c.get());
    else if (n == "Dialog")
      p.dialog = static_cast<const engine::Dialog*>(c.get());
  }
  return p;
}

inline WorldParts FindWorldParts(const engine::GameObject& o) {
  WorldParts p;
  for (const auto& c : o.components()) {
    const std::string_view n = c->ClassName();
    if (n == "MeshRenderer")
      p.mesh = static_cast<const engine::MeshRenderer*>(c.get());
    else if (n == "ParticleSystem")
      p.particles = static_cast<const engine::ParticleSystem*>(c.get());
    else if (n == "ParticleRenderer")
      p.particle_renderer = static_cast<const engine::ParticleRenderer*>(c.get());
    else if (n == "Light")
      p.light = static_cast<const engine::Light*>(c.get());
    else if (n == "Camera")
      p.camera = static_cast<const engine::Camera*>(c.get());
    else if (n == "AudioSource")
      p.audio = static_cast<engine::AudioSource*>(c.get());
    else if (n == "Animator")
      p.animator = static_cast<const engine::Animator*>(c.get());
    else if (n == "Canvas")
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
