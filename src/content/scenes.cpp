#include "content/scenes.h"

#include "content/gameplay.h"
#include "content/languages.h"
#include "content/screens.h"
#include "platform/engine.h"

namespace content {

void RegisterScenes(engine::Engine& engine) {
  // Build order: consent first, so that a launch always passes through it.
  engine.RegisterScene(kPrivacyScene, BuildPrivacy);
  engine.RegisterScene(kSplashScene, BuildSplash);
  engine.RegisterScene("MainMenu", BuildMainMenu);
  engine.RegisterScene("Loading", BuildLoading);
  engine.RegisterScene("GamePlay", BuildGamePlay);
  // The languages the texts can be shown in; the game plays on in English without them.
  std::string error;
  if (!engine.display().SetLanguages(LanguageSources(), &error))
    engine.log().Error("Languages: " + error);
}

}  // namespace content
