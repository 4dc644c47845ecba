// The GL renderer: the world from the active camera (instanced unit meshes, procedural
// textures, sun with a shadow map, soft sky and haze) and the UI on top (rounded panels and
// distance-field text, in as few draws as their overlaps allow). Needs a current OpenGL 3.3 core or
// GLES 3.0 context; every shader source builds as both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/font.h"
#include "frontend/frame_stats.h"
#include "frontend/scene_walk.h"
#include "frontend/textures.h"
#include "frontend/ui_layout.h"

namespace frontend {

// The regular and bold faces sharing one atlas.
struct Fonts {
  GlyphAtlas atlas;
  std::unique_ptr<Font> regular, bold;
  Font& For(bool b) { return b && bold ? *bold : *regular; }
};

inline constexpr float kMinWorldScale = 0.5f;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds shaders, meshes and textures (painted ahead, by TextureId; missing ones are painted
  // here). `gles` picks the GLSL ES 3.00 header.
  bool Init(bool gles, const std::vector<MipChain>& textures, std::string* error);
  void BeginFrame(int width, int height);
  void DrawWorld(const FrameScene& scene);
  // The UI in two steps: BuildUi lays out its shapes and glyphs (no GL) and returns their
  // signature; DrawUi draws what was built, on top of the world.
  uint64_t BuildUi(const std::vector<UiItem>& items, Fonts& fonts);
  void DrawUi(Fonts& fonts);
  // The frame as shown, top row first, RGBA.
  std::vector<unsigned char> ReadPixels(int width, int height);

  // The world drawn at this share of the frame's pixels each way (kMinWorldScale to 1), then
  // stretched over the frame; the UI stays at full resolution. For a page whose GPU cannot
  // shade every device pixel in time; the window keeps 1.
  void set_world_scale(float scale);
  float worldScale() const;

  int drawCalls() const { return draw_calls_; }
  // Benchmarks only: times each pass (waiting for the GL after each); the UI's runs of text
  // count as text, the rest as UI.
  void set_pass_timing(bool on);
  const PassTimes& passTimes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int draw_calls_ = 0;
};

}  // namespace frontend
