/*
 * Applies the night look to the third mission when the scene starts and logs the mission's
 * progress. MissionDone only writes to the log, and only for the first two missions.
 */
#include "flow/mission_ai.h"

#include <string>

#include "platform/engine.h"
#include "progress/preferences.h"

void MissionAI::Awake() {
  instance.Set(*this);
}

void MissionAI::Start() {
  if (mission == Mission::Mission3) {
    if (dirLight) dirLight->intensity = kNightLightIntensity;
    // Sky and ambient colour change even without a dirLight.
    engine().environment().skyMaterial = nightMode;
    engine().environment().ambientColor = {0, 0, 0, 1};
  } else if (mission == Mission::Mission1) {
    engine().log().Info("Mission 1 Start");
  }
  engine().log().Info("******* Level NO : " +
                      std::to_string(Preferences::Instance(engine()).Level()));
}

void MissionAI::MissionDone() {
  if (mission == Mission::Mission1)
    engine().log().Info("Mission 1 Done");
  else if (mission == Mission::Mission2)
    engine().log().Info("Mission 2 Done");
}
