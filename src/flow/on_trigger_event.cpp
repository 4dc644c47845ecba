/*
 * Turns a tagged object's entry into or exit from a volume into one game outcome. Both handlers
 * drop colliders whose tag differs, then pass their own setting as a plain int to Act. One switch
 * serves both enums because the rows they share have equal values.
 */
#include "flow/on_trigger_event.h"

#include "flow/game_manager.h"
#include "flow/mission_ai.h"
#include "platform/engine.h"
#include "platform/physics.h"

void OnTriggerEvent::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& o = other.gameObject();
  if (o.tag() != otherGObjectTag) return;
  Act(static_cast<int>(funcOnTriggerEnter), true, o.name());
}

void OnTriggerEvent::OnTriggerExit(engine::Collider& other) {
  const engine::GameObject& o = other.gameObject();
  if (o.tag() != otherGObjectTag) return;
  Act(static_cast<int>(funcOnTriggerExit), false, o.name());
}

// Both tables share their values; exits stop at ObjectiveComplete, and anything beyond a
// table's rows logs "nothing".
void OnTriggerEvent::Act(int what, bool entering, const std::string& name) {
  engine::Log& log = engine().log();
  switch (what) {
    // Returns before the final log line, so a matching object leaves no trace when nothing is
    // chosen.
    case static_cast<int>(FuncOnTriggerEnter::None):
      return;
    case static_cast<int>(FuncOnTriggerEnter::LevelFailed):
      log.Info("level failed");
      GameManager::instance(engine()).GameOver();
      return;
    case static_cast<int>(FuncOnTriggerEnter::LevelComplete):
      log.Info("LC");
      GameManager::instance(engine()).LevelComplete();
      return;
    case static_cast<int>(FuncOnTriggerEnter::ObjectiveComplete):
      log.Info("obj comp");
      MissionAI::instance(engine()).MissionDone();
      return;
    case static_cast<int>(FuncOnTriggerEnter::DebugLog):  // on entry only; exits have no such row
      if (entering) {
        log.Info("Triggered with : " + name);
        return;
      }
      // An exit carrying 4 leaves the switch here and logs "nothing", just as an unknown 5 does.
      break;
    default:
      break;
  }
  log.Info("nothing");
}
