// Procedural textures: value noise and simple patterns, deterministic so screenshots repeat.
#include "frontend/textures.h"

#include <algorithm>
#include <cmath>

#include "frontend/scene_walk.h"

namespace frontend {

namespace {

// Mixes in unsigned arithmetic, where overflow wraps by definition. The low 24 bits fit a float
// exactly and give a value from 0 to 1, both ends included.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// Tiling value noise over a grid of `cells` per side.
float Noise(float u, float v, int cells, int seed) {
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int i, int j) {
    // Wraps lattice points so that the right and top edges meet the left and bottom ones. The
    // second modulo handles negatives: with 4 cells, -1 % 4 is -1, and (-1 + 4) % 4 is 3.
    return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
  };
  // Smoothstep weights have zero slope at the lattice lines, which hides the creases plain linear
  // blending would show there.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Sums four layers of noise, each with twice the cells and half the strength of the one before.
// Dividing by the summed strengths, 0.9375, brings the result back to 0..1. Cell counts stay
// whole, so the sum tiles as each layer does.
float Fbm(float u, float v, int cells, int seed) {
  float s = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < 4; ++o) {
    s += Noise(u, v, cells << o, seed + o) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return s / norm;
}

uint8_t Byte(float f) {
  // The clamp comes first because painters may overshoot 1, and converting a float outside the
  // byte's range is undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128.
  return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

template <class Fn>
Pixels Paint(int size, Fn&& fn) {
  Pixels p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at texel centres, so the last texel of one tile and the first of the next are one
      // texel apart like any other neighbours.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      float rgb[3] = {1, 1, 1};
      fn(u, v, rgb);
      uint8_t* o = &p.rgba[static_cast<size_t>((y * size + x) * 4)];
      o[0] = Byte(rgb[0]), o[1] = Byte(rgb[1]), o[2] = Byte(rgb[2]), o[3] = 255;
    }
  return p;
}

void Grey(float* rgb, float g) {
  rgb[0] = rgb[1] = rgb[2] = g;
}

}  // namespace

Pixels PaintTexture(int id) {
  switch (id) {
    case kTexGrass:
      return Paint(256, [](float u, float v, float* c) {
        // Mown lawn: soft patches, fine blades, a faint stripe.
        const float patches = Fbm(u, v, 4, 11);
        const float blades = Noise(u, v, 128, 12);
        // Four whole waves across u, so the stripe joins up where the texture repeats.
        const float stripe = 0.03f * std::sin(u * 6.2831853f * 4);
        // Can reach 0.86 + 0.16 + 0.08 + 0.03 = 1.13; Byte cuts the brightest spots to white.
        const float g = 0.86f + 0.16f * patches + 0.08f * blades + stripe;
        c[0] = g * 0.97f, c[1] = g, c[2] = g * 0.92f;
      });
    case kTexTracks:
      return Paint(128, [](float u, float v, float* c) {
        // Tread: dark cleats across the belt, repeating along v, with worn edges.
        const float t = std::fmod(v * 8.0f, 1.0f);
        const bool cleat = t < 0.42f;
        float g = cleat ? 0.95f : 0.5f;
        if (u < 0.08f || u > 0.92f) g *= 0.8f;
        g += 0.12f * (Noise(u, v, 32, 21) - 0.5f);
        if (cleat && (t < 0.06f || t > 0.36f)) g *= 0.8f;
        Grey(c, g);
      });
    case kTexBricks:
      return Paint(256, [](float u, float v, float* c) {
        // Eight courses of bricks, every other course shifted by half a brick.
        const float rows = 8, cols = 4;
        const float ry = v * rows;
        const int row = static_cast<int>(ry);
        const float rx = u * cols + (row % 2 ? 0.5f : 0.0f);
        const int col = static_cast<int>(rx);
        const float fy = ry - static_cast<float>(row), fx = rx - static_cast<float>(col);
        // Both limits come to about 3 texels, 0.09 of a 32-texel course and 0.045 of a 64-texel
        // brick, so the joints look equally thick both ways.
        const bool mortar = fy < 0.09f || fx < 0.045f;
        if (mortar) {
          Grey(c, 1.0f + 0.05f * Noise(u, v, 64, 31));
          return;
        }
        // One tone per brick. In shifted courses rx runs to 4.5, so the half brick at the right
        // edge is column 4; the modulo gives it column 0's tone, matching its other half at the
        // left edge.
        const float tone = 0.80f + 0.16f * Hash(col % 4, row, 32);
        const float grit = 0.07f * (Noise(u, v, 64, 33) - 0.5f);
        c[0] = tone + grit, c[1] = (tone + grit) * 0.93f, c[2] = (tone + grit) * 0.9f;
      });
    case kTexRoof:
      return Paint(256, [](float u, float v, float* c) {
        // Overlapping tiles: each row darkens toward its top edge, rounded tile ends.
        const float rows = 8, cols = 8;
        const float ry = v * rows;
        const int row = static_cast<int>(ry);
        const float fy = ry - static_cast<float>(row);
        const float rx = u * cols + (row % 2 ? 0.5f : 0.0f);
        const float fx = rx - std::floor(rx);
        const float edge = std::fabs(fx - 0.5f) * 2;
        // Bends the dark joint below: it reaches up to fy = 0.05 in the middle of a tile, where
        // edge is 0, and to 0.30 at its sides, where edge is 1.
        const float round = fy - 0.25f * edge * edge;
        float g = 0.72f + 0.3f * (1 - fy);
        if (round < 0.05f) g *= 0.7f;
        g += 0.06f * (Noise(u, v, 64, 41) - 0.5f);
        Grey(c, g);
      });
    case kTexWindow:
      return Paint(128, [](float u, float v, float* c) {
        // A four-pane window in a light frame; the glass reflects a little sky at the top.
        const float fu = std::fabs(u - 0.5f), fv = std::fabs(v - 0.5f);
        const bool frame =
            u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f || fu < 0.035f || fv < 0.035f;
        if (frame) {
          Grey(c, 0.95f);
          return;
        }
        // Brightens with v and adds a diagonal streak where u and v nearly agree.
        const float sheen = 0.15f * v + (std::fabs(u - v) < 0.06f ? 0.12f : 0.0f);
        c[0] = 0.35f + sheen, c[1] = 0.55f + sheen, c[2] = 0.78f + sheen;
      });
    case kTexSoil:
      return Paint(256, [](float u, float v, float* c) {
        // Loose earth: clods and pebbles.
        const float clods = Fbm(u, v, 8, 51);
        const float pebble = Noise(u, v, 48, 52);
        float g = 0.78f + 0.3f * (clods - 0.5f);
        // Only the extremes of the noise count: peaks become light pebbles, troughs dark pits, and
        // the rest keeps the clod shading.
        if (pebble > 0.82f) g += 0.18f;
        if (pebble < 0.12f) g -= 0.12f;
        c[0] = g, c[1] = g * 0.96f, c[2] = g * 0.92f;
      });
    default:
      break;
  }
  Pixels white;
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  return white;
}

MipChain PaintMips(int id) {
  MipChain chain;
  chain.push_back(PaintTexture(id));
  while (chain.back().width > 1 || chain.back().height > 1) {
    // This reference dies when push_back below reallocates the chain, so the new level is built
    // apart and added only after the last read of `a`.
    const Pixels& a = chain.back();
    Pixels b;
    b.width = std::max(1, a.width / 2);
    b.height = std::max(1, a.height / 2);
    b.rgba.resize(static_cast<size_t>(b.width * b.height * 4));
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              // The clamp matters only when one side is already 1 texel while the other is still
              // longer; that texel is then counted twice, so dividing by 4 still holds.
              const int sx = std::min(a.width - 1, x * 2 + dx);
              const int sy = std::min(a.height - 1, y * 2 + dy);
              sum += a.rgba[static_cast<size_t>((sy * a.width + sx) * 4 + c)];
            }
          b.rgba[static_cast<size_t>((y * b.width + x) * 4 + c)] = static_cast<uint8_t>(sum / 4);
        }
    chain.push_back(std::move(b));
  }
  return chain;
}

}  // namespace frontend
