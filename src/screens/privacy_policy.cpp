#include "screens/privacy_policy.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"
#include "screens/policy_reader.h"

std::span<const engine::Operation> PrivacyPolicy::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&PrivacyPolicy::Continue>("Continue"),
      engine::Op<&PrivacyPolicy::QuitApp>("QuitApp"),
      engine::Op<&PrivacyPolicy::VisitPolicy>("VisitPolicy"),
  };
  return ops;
}

void PrivacyPolicy::Start() {
  if (pnPrivacy) pnPrivacy->SetActive(true);
  if (engine().prefs().GetInt(keys::kPrivacy, keys::kPrivacyDefault) == 1) {
    // Accepted before: hidden again in the same step, so it is never drawn.
    if (pnPrivacy) pnPrivacy->SetActive(false);
    StartCoroutine(LateNextScene());
  }
}

engine::Routine PrivacyPolicy::LateNextScene() {
  co_await engine::Wait(kAcceptedWaitSeconds);
  LoadNextScene();
}

void PrivacyPolicy::Continue() {
  engine().prefs().SetInt(keys::kPrivacy, 1);
  if (pnPrivacy) pnPrivacy->SetActive(false);
  // Last: a press between frames loads at once and this scene is gone afterwards.
  LoadNextScene();
}

void PrivacyPolicy::QuitApp() {
  engine().app().Quit();
}

void PrivacyPolicy::VisitPolicy() {
  if (reader) {
    reader->Open();
    return;
  }
  // The platform opens http(s) addresses only, by argument vector.
  engine().app().OpenURL(privacyLink);
}

void PrivacyPolicy::LoadNextScene() {
  engine::Engine& e = engine();
  e.LoadScene(e.activeSceneIndex() + 1);
}
