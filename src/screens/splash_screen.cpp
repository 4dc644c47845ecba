/*
 * Loads MainMenu from a coroutine, so the wait suspends LateLoad and Start returns.
 */
#include "screens/splash_screen.h"

#include "platform/engine.h"

void SplashScreen::Start() {
  StartCoroutine(LateLoad());
}

engine::Routine SplashScreen::LateLoad() {
  co_await engine::Wait(kShowSeconds);
  engine().LoadScene("MainMenu");
}
