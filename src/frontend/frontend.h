// The playable window: opens an SDL window with a GL context, turns mouse, touch and keys into
// the engine's input and button presses, draws each frame of the scene with its UI on top and
// plays its sounds. The app's run loop owns the frame order; this class does the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/frame_stats.h"
#include "platform/engine.h"

namespace frontend {

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool vsync = true;  // off for runs that go as fast as they can (screenshots, benchmarks)
  bool audio = true;
  // Leaves the picture on screen while a frame would draw it again unchanged (idle menus, a
  // paused game). Off where every frame must be drawn (screenshots, benchmarks of the work).
  bool skip_unchanged = true;
  std::string title = "Dig Site";
};

// Exit code for "cannot run here": no display, or no font.
inline constexpr int kExitCannotRun = 3;

class Frontend {
 public:
  Frontend();
  ~Frontend();
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // Finds the fonts, opens the window, the GL context and the audio device. On failure returns
  // kExitCannotRun with a message for the player; 0 when ready.
  int Open(engine::Engine& engine, const WindowOptions& options, std::string* message);

  // Handles pending window and input events: sets keys and axes, presses buttons, flushes the
  // store when the window is hidden or loses focus. Returns false once the window is closed.
  bool PollEvents(engine::Engine& engine);

  // Queues a left-button press and release at window point (x, y), origin top-left, as the
  // window system would deliver a click; the next PollEvents handles it as any other.
  void PushClick(float x, float y);

  // Reads the scene, plays new sounds and draws the frame, unless the window is hidden or the
  // frame would show the same picture as the one on screen (stats().drawn tells).
  void Render(engine::Engine& engine);
  // Shows the frame just drawn; nothing when none was.
  void Present();
  // Sleeps to the next frame: 60 a second, ten while the screen has been still for a while
  // (input wakes it at once), far fewer while the window is hidden.
  void Pace(engine::Engine& engine);

  // Writes the frame just drawn as a PNG. False when the file cannot be written.
  bool SaveScreenshot(const std::string& path);

  bool hidden() const;
  int drawableWidth() const;
  int drawableHeight() const;
  const FrameStats& stats() const;

  // For benchmarks: time each pass of the frame (slower frames, see PassTimes), and draw only
  // the UI over a cleared background (the renderer's floor).
  void set_pass_timing(bool on);
  void set_draw_world(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
