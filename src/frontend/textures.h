// The game's textures, painted in code: RGBA8 images the material colour multiplies. Most are
// light greys with detail so that one texture serves every tint; the window keeps its glass blue.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// By TextureId (scene_walk.h); kTexNone gives a single white pixel.
Pixels PaintTexture(int texture_id);

// The texture and its mipmaps down to 1 x 1, each level the average of four texels above.
using MipChain = std::vector<Pixels>;
MipChain PaintMips(int texture_id);

}  // namespace frontend
