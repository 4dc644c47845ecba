// The settings of a repeatable session for the tests: the store in `folder`, the frame clock,
// `scene` first, a screen of `width` by `height`.
#pragma once

#include <filesystem>
#include <string>

#include "session/game_session.h"

namespace test_support {

inline session::Settings FrameSettings(const std::filesystem::path& folder,
                                       const std::string& scene, int width = 540,
                                       int height = 960) {
  session::Settings s;
  s.store_file = folder / "prefs.sqlite3";
  s.clock = session::ClockSource::kFrames;
  s.start_scene = scene;
  s.width = width;
  s.height = height;
  return s;
}

}  // namespace test_support
