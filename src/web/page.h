// What the game asks of its page: the console, the safe area, the store's storage, the screen
// wake lock, new tabs, and the signs the page and its tests wait for.
#pragma once

#include <string>
#include <vector>

#include "frontend/page_geometry.h"

namespace engine {
class Engine;
}

namespace web {

// One log line to the console: console.log, console.warn or console.error by level.
void ConsoleLine(int level, const std::string& line);

// The page's env(safe-area-inset-*) in CSS pixels.
frontend::CssInsets SafeAreaInsets();

// Writes the store's folder to IndexedDB (in the background; writes asked for meanwhile follow).
void PersistStore();

// Keeps the screen on (Screen Wake Lock, where the browser has it) or lets it sleep again.
void WantWakeLock(bool on);

// Resumes the sound output; browsers allow that only from a touch, click or key.
void UnlockAudio();

// Makes the phone's back button (the browser's history back) reach the game as Escape does in
// the window; called at each touch, click or key, since the browser needs one for it.
void ArmBackButton();

// Asks the browser to keep the saved progress under storage pressure (once the player has shown
// interest), and logs its answer.
void AskToKeepData();
// Once per browser, where it has not granted persistent storage: suggests adding the game to the
// home screen and saving a copy of the town's transfer code as a file (save_api.cpp).
void RemindToKeepACopy();
// The browser's clipboard, file picker and download for the game's SAVES screens.
void ConnectClipboard(engine::Engine& e);

// A parameter of the page's address as written (?start=GamePlay gives "GamePlay" for
// "start"); empty when there is none. The page reads "start" (the desktop's --start-scene),
// "world-scale" (1 keeps the world at every pixel), "script" and "away" (a scripted page).
std::string PageParameter(const char* key);

// The browser's preferred languages, best first (navigator.languages).
std::vector<std::string> PreferredLocales();
// Whether the browser can vibrate (navigator.vibrate), and a vibration of `ms` milliseconds.
bool CanVibrate();
void Vibrate(int ms);

// The canvas's WebGL 2 context, made current; false when the browser has none.
bool MakeWebGl2Context();

void FirstFrameShown();
// A line where the game would be; `text` is English, shown in the player's language.
void ShowFailure(const std::string& text);
// The player's choice of language ("es"; empty: the browser's), for the page's own texts.
void TellLanguageChoice(const std::string& code);

}  // namespace web
