// The page host: what only a browser page has around the session every host runs
// (session/game_session.h). main.cpp starts it and drives its frames and events; page_api.cpp is
// what the page's scripts and tests call.
#pragma once

#include <string>

#include "frontend/held_keys.h"
#include "frontend/world_scale.h"
#include "platform/engine.h"
#include "session/game_session.h"
#include "web/web_audio.h"
#include "web/web_measure.h"

namespace web {

// The step of a scripted page, as a headless desktop run takes.
inline constexpr double kScriptStep = 1.0 / 60.0;

struct Page {
  engine::Engine engine;
  session::GameSession game{engine};
  web::WebAudio audio;
  frontend::HeldKeys keys;
  frontend::WorldScaleGovernor world_scale;
  web::Measure measure;
  int dw = 0, dh = 0;  // canvas size in device pixels
  double dpr = 1;      // device pixels per CSS pixel
  double last_ms = 0;  // time of the previous frame
  bool scripted = false;
  bool stopped = false;  // another tab plays now: no steps, frames or writes here
  bool hidden = false;   // the page is in the background: no frames, the store flushed
  bool to_menu = false;  // the game asked to quit: a page cannot close, so it starts over
  bool first_frame = true;
  bool drew_last_frame = false;
  double last_drawn_ms = 0;
  long frames_drawn = 0;
  bool wake_wanted = false;
  bool asked_to_keep = false;  // the browser was asked to keep the saved progress
  bool reminded = false;       // the reminder to keep a copy of the town was considered
  // What the page was last told of the player's language choice, at which display generation.
  std::string told_language = "?";
  unsigned told_generation = 0;

  void SyncSize();
  void SaveStore();
  void Step(double dt);
  void Frame();
  void TellLanguage();
};

// The one page of this module, from main() on.
extern Page* g_page;

}  // namespace web
