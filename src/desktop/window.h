// The desktop's window: an SDL window with a GL context, mouse, touch and keys turned into the
// engine's input and the session's presses, the sound device, the swap and the pace of frames.
// What a frame shows, and in what order it is made, is the session's (session/game_session.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/game_session.h"

namespace desktop {

// The smallest window the player can make, in window pixels: a 360 x 640 phone's.
inline constexpr int kMinWidth = 360;
inline constexpr int kMinHeight = 640;

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool vsync = true;  // off for runs that go as fast as they can (screenshots, benchmarks)
  bool audio = true;
  // Leaves the picture on screen while a frame would draw it again unchanged (idle menus, a
  // paused game). Off where every frame must be drawn (screenshots, benchmarks of the work).
  bool skip_unchanged = true;
  // The world's resolution follows the frame rate whatever the GRAPHICS screen says (the
  // command line's --adaptive-resolution).
  bool adaptive_resolution = false;
  std::string title = "Dig Site";
};

// Exit code for "cannot run here": no display, or no font.
inline constexpr int kExitCannotRun = 3;

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Loads the session's fonts and textures while it opens the window and the GL context, then
  // opens the session's screen in it (the sound device follows the first frame). On failure
  // returns kExitCannotRun with a message for the player; 0 when ready.
  int Open(session::GameSession& session, const WindowOptions& options, std::string* message);

  // Handles pending window and input events: sets keys and axes, presses buttons, flushes the
  // store when the window is hidden or loses focus. Returns false once the window is closed.
  bool PollEvents(session::GameSession& session);

  // Queues a left-button press and release at window point (x, y), origin top-left, as the
  // window system would deliver a click; the next PollEvents handles it as any other.
  void PushClick(float x, float y);

  // The session's picture of this frame, drawn unless the window is hidden or nothing changed
  // (session.stats().drawn tells); its new sounds go to the sound device.
  void Render(session::GameSession& session);
  // Shows the frame just drawn; nothing when none was.
  void Present(session::GameSession& session);
  // Sleeps to the next frame: 60 a second, ten while the screen has been still for a while
  // (input wakes it at once), far fewer while the window is hidden.
  void Pace(session::GameSession& session);

  // Writes the frame just drawn as a PNG. False when the file cannot be written.
  bool SaveScreenshot(session::GameSession& session, const std::string& path);

  bool hidden() const;
  int drawableWidth() const;
  int drawableHeight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
