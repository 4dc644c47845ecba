// What a frame cost: counts for every frame, pass times when a benchmark asks for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace frontend {

// Where a frame's time went, in milliseconds, when pass timing is on. Each pass is waited for
// before the next begins, so the figures add up to the frame but the frame itself runs slower.
struct PassTimes {
  double shadow = 0;     // the sun's shadow map
  double world = 0;      // clear, opaque world, sky and see-through world
  double particles = 0;  // particle bursts
  double ui = 0;         // panels, bars and buttons
  double text = 0;       // glyph layout and drawing
  double Total() const { return shadow + world + particles + ui + text; }
  // Fragments of the opaque world that passed the depth test and so were shaded, against the
  // world's pixels: how much of the pass is shading hidden surfaces (desktop GL only; 0 on the
  // page, whose WebGL cannot count them).
  double opaque_fragments = 0;
  double world_pixels = 0;
};

struct FrameStats {
  int draw_calls = 0;
  size_t instances = 0;
  size_t objects_walked = 0;
  size_t ui_items = 0;
  size_t particles = 0;
  bool drawn = false;  // false when the frame was the same as the one on screen
  PassTimes passes;
};

// Folds plain data into a frame's signature: frames with equal signatures draw the same
// picture, so the one on screen can stay there. Word-wise FNV-1a, fast enough to run over every
// instance and UI vertex of a frame.
inline uint64_t FoldSignature(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  for (; i + 4 <= bytes; i += 4) {
    uint32_t w;
    std::memcpy(&w, p + i, 4);
    h = (h ^ w) * 0x100000001b3ull;
  }
  for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}
inline constexpr uint64_t kSignatureSeed = 0xcbf29ce484222325ull;

}  // namespace frontend
