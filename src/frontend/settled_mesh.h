// A settled subtree's meshes made into a few static meshes: one per texture and whether it casts
// a shadow, every vertex already in the world with its colour, so that the renderer uploads it
// once and draws it in one call where each part was an instance before. No GL here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/meshes.h"
#include "frontend/scene_walk.h"

namespace frontend {

// A vertex of a made mesh: the world shader's instance attributes worked out for it, so that it
// draws the same pixels with a plain instance (no turn, unit scale, the texture's whole span).
struct BakedVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  float color[4];
  float emission;
};

struct BakedPiece {
  int texture = 0;
  bool casts = false;
  std::vector<BakedVertex> vertices;
  std::vector<uint32_t> indices;
  // For the sun's map: the coarse shapes' corners alone, x y z (casting pieces only), unless
  // every shape of the piece is as coarse as it is fine (boxes, wedges, planes): then the sun
  // sees the piece's own mesh (`caster_is_look`) and these stay empty.
  std::vector<float> caster_vertices;
  std::vector<uint32_t> caster_indices;
  bool caster_is_look = false;
};

// The unit meshes as the renderer draws them, full and coarse, by engine::Mesh.
struct UnitMeshes {
  std::array<std::vector<MeshVertex>, kMeshCount> full, coarse;
  std::array<std::vector<unsigned short>, kMeshCount> full_idx, coarse_idx;
  UnitMeshes();
};

struct BakedGroup {
  std::vector<BakedPiece> pieces;
  engine::Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // the world box around every vertex
  bool empty() const { return pieces.empty(); }
};

// One instance's vertex as the world shader places it.
BakedVertex BakeVertex(const Instance& in, const MeshVertex& v);

// The opaque instances of `scene` (as WalkSettled lists them) made into pieces.
BakedGroup BakeGroup(const FrameScene& scene, const UnitMeshes& units);

}  // namespace frontend
