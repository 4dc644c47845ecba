// The mission of a play scene: the third mission is played at night; the others keep the
// scene's daylight. Reports the mission's start and end in the log.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/render.h"

enum class Mission {
  Mission1 = 0,
  Mission2 = 1,
  Mission3 = 2,
  Mission4 = 3,
  Mission5 = 4,
  Mission6 = 5,
  Mission7 = 6,
  Mission8 = 7,
  Mission9 = 8,
  Mission10 = 9,
};

class MissionAI : public engine::Component {
  ENGINE_COMPONENT(MissionAI)
 public:
  static constexpr float kNightLightIntensity = 0.1f;

  static constexpr engine::ManagerSlot<MissionAI> instance{"MissionAI.instance"};
  Mission mission = Mission::Mission1;
  engine::Light* dirLight = nullptr;            // the scene's sun
  std::shared_ptr<engine::Material> nightMode;  // the night sky

  void Awake() override;
  void Start() override;

  // A mission objective reached (a goal trigger).
  void MissionDone();
};
