// The unit meshes at both levels of detail: the shape's surface, outward-facing triangles (the
// renderer culls the others), and coarse versions only where a shape is round.
#include "frontend/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render.h"

namespace {

using frontend::BuildUnitMesh;
using frontend::MeshDetail;
using frontend::MeshVertex;

// Each shape is built at full and coarse detail, and its corners, triangle winding and index lists
// are checked. A row's two flags choose the checks: convex turns on the facing test, and round
// decides whether the coarse index list must be shorter than the full one or identical to it.
struct Case {
  engine::Mesh mesh;
  bool convex;  // every triangle faces away from the centre
  bool round;   // the coarse mesh has fewer triangles
};

class UnitMeshes : public ::testing::TestWithParam<Case> {};

// The enum value indexes the table, so the names must stay in the order of engine::Mesh.
std::string ShapeName(const ::testing::TestParamInfo<Case>& shape) {
  static const char* const kNames[] = {"Box", "Cylinder", "Sphere", "Plane", "Cone", "Wedge"};
  return kNames[static_cast<int>(shape.param.mesh)];
}

TEST_P(UnitMeshes, FaceOutwardInsideTheUnitBoxAtBothDetails) {
  const Case c = GetParam();
  std::vector<unsigned short> full_idx, coarse_idx;
  // Built without a detail argument, so the comparison at the end measures coarse against the
  // default.
  const std::vector<MeshVertex> full = BuildUnitMesh(static_cast<int>(c.mesh), full_idx);
  for (const MeshDetail detail : {MeshDetail::kFull, MeshDetail::kCoarse}) {
    std::vector<unsigned short> idx;
    const std::vector<MeshVertex> v = BuildUnitMesh(static_cast<int>(c.mesh), idx, detail);
    ASSERT_FALSE(idx.empty());
    ASSERT_EQ(idx.size() % 3, 0u);
    for (const MeshVertex& p : v)
      for (float x : p.pos) EXPECT_LE(std::fabs(x), 0.5f + 1e-5f);
    if (c.mesh == engine::Mesh::kSphere) {
      for (const MeshVertex& p : v)
        EXPECT_NEAR(std::hypot(p.pos[0], p.pos[1], p.pos[2]), 0.5f, 1e-5f);
    }
    // Saved before the convex check skips the rest, or a non-convex shape would compare an empty
    // list at the end.
    if (detail == MeshDetail::kCoarse) coarse_idx = idx;
    if (!c.convex) continue;
    // A point inside: the mean of the corners.
    float inside[3] = {0, 0, 0};
    // Corners repeated in the list shift this mean, but it still lies within a convex shape.
    for (const MeshVertex& p : v)
      for (int k = 0; k < 3; ++k) inside[k] += p.pos[k] / static_cast<float>(v.size());
    for (size_t t = 0; t < idx.size(); t += 3) {
      const float* a = v[idx[t]].pos;
      const float* b = v[idx[t + 1]].pos;
      const float* d = v[idx[t + 2]].pos;
      const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const float e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      // The cross product e1 x e2 gives the normal from the winding: edges (1,0,0) and (0,1,0)
      // give (0,0,1), and swapping two corners flips it.
      const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
      const float centre[3] = {(a[0] + b[0] + d[0]) / 3 - inside[0],
                               (a[1] + b[1] + d[1]) / 3 - inside[1],
                               (a[2] + b[2] + d[2]) / 3 - inside[2]};
      // Strictly positive, so a triangle with no area fails too, its normal being zero.
      EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0)
          << "triangle " << t / 3 << " faces inward";
    }
  }
  // Three indices make a triangle, so fewer indices mean fewer triangles.
  if (c.round)
    EXPECT_LT(coarse_idx.size(), full_idx.size());
  else
    EXPECT_EQ(coarse_idx, full_idx);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UnitMeshes,
                         ::testing::Values(Case{engine::Mesh::kBox, true, false},
                                           Case{engine::Mesh::kCylinder, true, true},
                                           Case{engine::Mesh::kSphere, true, true},
                                           Case{engine::Mesh::kPlane, false, false},
                                           Case{engine::Mesh::kCone, true, true},
                                           Case{engine::Mesh::kWedge, true, false}),
                         ShapeName);

}  // namespace
