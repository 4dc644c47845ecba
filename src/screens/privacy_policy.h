// The consent scene's controller: asks once for acceptance of the privacy policy. A player who
// has accepted before never sees the panel and moves on after a short wait; accepting moves on
// at once. Either way the next scene is the one after this in the scene list.
#pragma once

#include <span>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"

class PolicyReader;

class PrivacyPolicy : public engine::Component {
  ENGINE_COMPONENT(PrivacyPolicy)
 public:
  static constexpr float kAcceptedWaitSeconds = 5.0f;

  engine::GameObject* pnPrivacy = nullptr;  // the consent panel and its buttons
  std::string privacyLink;                  // address of the policy page, set in the scene
  PolicyReader* reader = nullptr;           // or what shows the policy, where the scene has one

  void Start() override;
  std::span<const engine::Operation> Operations() const override;

  // The panel's buttons: accept, quit the app, read the policy.
  void Continue();
  void QuitApp();
  void VisitPolicy();

 private:
  engine::Routine LateNextScene();
  void LoadNextScene();
};
