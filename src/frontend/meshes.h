// The unit shapes every MeshRenderer draws, scaled by its object's world transform:
//   box      1 x 1 x 1, centred;
//   cylinder diameter 1, height 1 along y, centred;
//   sphere   diameter 1, centred;
//   plane    1 x 1 in x/z at y = 0, facing up;
//   cone     base diameter 1 at y = -0.5, tip at y = +0.5;
//   wedge    a ramp in the unit box: full height at the back (z = -0.5), sloping down to the
//            front edge (z = +0.5), its slope facing forward and up.
// Triangles wind counter-clockwise seen from outside in the engine's coordinates.
#pragma once

#include <vector>

namespace frontend {

struct MeshVertex {
  float pos[3];
  float normal[3];
  float uv[2];
};

// How finely round shapes are cut: kCoarse for views that see them a few pixels wide (the
// sun's shadow map). Flat-sided shapes are the same in both.
enum class MeshDetail { kFull, kCoarse };

// Indexed by engine::Mesh.
std::vector<MeshVertex> BuildUnitMesh(int mesh, std::vector<unsigned short>& indices,
                                      MeshDetail detail = MeshDetail::kFull);

}  // namespace frontend
