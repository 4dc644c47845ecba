/*
 * Turns the opaque instances of a walked scene into merged lists of placed vertices, so that many
 * small meshes can be drawn as a few pieces. BakeGroup goes through the buckets, gathers those
 * with the same texture and casting into one piece, and adds each instance's mesh to it through
 * BakeVertex, which does the per-instance placing on the CPU. Casting pieces also get a coarse,
 * positions-only copy. Blended instances are not read here.
 */
#include "frontend/settled_mesh.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// The shaders' turn of a vector by a quaternion, step for step.
void QRot(const float q[4], const float v[3], float out[3]) {
  // Needs a unit quaternion. A quarter turn about z, (0, 0, 0.707, 0.707), on (1, 0, 0) gives t =
  // (0, 1.414, 0) and c = (-1, 0, 0), so the result is (0, 1, 0).
  const float t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]),
                      2 * (q[0] * v[1] - q[1] * v[0])};
  const float c[3] = {q[1] * t[2] - q[2] * t[1], q[2] * t[0] - q[0] * t[2],
                      q[0] * t[1] - q[1] * t[0]};
  for (int i = 0; i < 3; ++i) out[i] = v[i] + q[3] * t[i] + c[i];
}

float Sign(float x) {
  return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
}

void Append(const Instance& in, const std::vector<MeshVertex>& verts,
            const std::vector<unsigned short>& idx, std::vector<BakedVertex>& out_v,
            std::vector<uint32_t>& out_i) {
  // Taken before the vertices go in: with 24 already in the piece, mesh index 0 becomes 24. The
  // sum is 32-bit because a merged piece can outgrow the mesh's short indices.
  const auto base = static_cast<uint32_t>(out_v.size());
  for (const MeshVertex& v : verts) out_v.push_back(BakeVertex(in, v));
  for (unsigned short i : idx) out_i.push_back(base + i);
}

void AppendCorners(const Instance& in, const std::vector<MeshVertex>& verts,
                   const std::vector<unsigned short>& idx, std::vector<float>& out_v,
                   std::vector<uint32_t>& out_i) {
  // Three floats make one corner here, so 72 floats mean a base of 24.
  const auto base = static_cast<uint32_t>(out_v.size() / 3);
  for (const MeshVertex& v : verts) {
    const BakedVertex b = BakeVertex(in, v);
    out_v.insert(out_v.end(), {b.pos[0], b.pos[1], b.pos[2]});
  }
  for (unsigned short i : idx) out_i.push_back(base + i);
}

}  // namespace

UnitMeshes::UnitMeshes() {
  for (int k = 0; k < kMeshCount; ++k) {
    const auto i = static_cast<size_t>(k);
    full[i] = BuildUnitMesh(k, full_idx[i]);
    coarse[i] = BuildUnitMesh(k, coarse_idx[i], MeshDetail::kCoarse);
  }
}

BakedVertex BakeVertex(const Instance& in, const MeshVertex& v) {
  BakedVertex b;
  const float scaled[3] = {v.pos[0] * in.scale[0], v.pos[1] * in.scale[1], v.pos[2] * in.scale[2]};
  float turned[3];
  QRot(in.rot, scaled, turned);
  for (int i = 0; i < 3; ++i) b.pos[i] = in.pos[i] + turned[i];
  // Normals of a scaled shape: divide by the scale, then turn (as the shader does).
  float n[3];
  // Keeping the sign makes a mirrored axis flip its normal along with its positions: a scale of -2
  // takes 1 to -0.5.
  for (int i = 0; i < 3; ++i)
    n[i] = v.normal[i] / (Sign(in.scale[i]) * std::max(std::fabs(in.scale[i]), 1e-4f));
  float tn[3];
  QRot(in.rot, n, tn);
  const float len = std::sqrt(tn[0] * tn[0] + tn[1] * tn[1] + tn[2] * tn[2]);
  for (int i = 0; i < 3; ++i) b.normal[i] = len > 0 ? tn[i] / len : tn[i];
  b.uv[0] = v.uv[0] * in.uv[2] + in.uv[0];
  b.uv[1] = v.uv[1] * in.uv[3] + in.uv[1];
  std::copy(std::begin(in.color), std::end(in.color), b.color);
  b.emission = in.emission;
  return b;
}

BakedGroup BakeGroup(const FrameScene& scene, const UnitMeshes& units) {
  BakedGroup g;
  // A piece per texture and casting, in bucket order.
  std::array<int, kTextureCount * 2> piece_of{};
  piece_of.fill(-1);
  bool any = false;
  for (int b = 0; b < kBucketCount; ++b) {
    const auto& list = scene.opaque[static_cast<size_t>(b)];
    if (list.empty()) continue;
    // The mesh is left out of the key, so different shapes share a piece: casting bricks give 3 *
    // 2 + 1 = 7 for any mesh.
    const int key = BucketTexture(b) * 2 + (BucketCasts(b) ? 1 : 0);
    int& p = piece_of[static_cast<size_t>(key)];
    if (p < 0) {
      p = static_cast<int>(g.pieces.size());
      BakedPiece& piece = g.pieces.emplace_back();
      piece.texture = BucketTexture(b);
      piece.casts = BucketCasts(b);
    }
    BakedPiece& piece = g.pieces[static_cast<size_t>(p)];
    const auto mesh = static_cast<size_t>(BucketMesh(b));
    for (const Instance& in : list) {
      Append(in, units.full[mesh], units.full_idx[mesh], piece.vertices, piece.indices);
      if (piece.casts)
        AppendCorners(in, units.coarse[mesh], units.coarse_idx[mesh], piece.caster_vertices,
                      piece.caster_indices);
    }
  }
  // Where no shape of a casting piece is round, its coarse corners are its own: drop them.
  for (BakedPiece& piece : g.pieces)
    if (piece.casts && piece.caster_indices == piece.indices) {
      // Both copies were appended in the same instance order, so the look's own lists can stand in
      // for the caster's.
      piece.caster_is_look = true;
      piece.caster_vertices = {};
      piece.caster_indices = {};
    }
  for (const BakedPiece& piece : g.pieces)
    for (const BakedVertex& v : piece.vertices) {
      const engine::Vec3 p{v.pos[0], v.pos[1], v.pos[2]};
      // The first vertex seeds both corners; otherwise the box would also take in whatever lo and
      // hi started as.
      if (!any) {
        g.lo = g.hi = p;
        any = true;
      }
      g.lo = {std::min(g.lo.x, p.x), std::min(g.lo.y, p.y), std::min(g.lo.z, p.z)};
      g.hi = {std::max(g.hi.x, p.x), std::max(g.hi.y, p.y), std::max(g.hi.z, p.z)};
    }
  return g;
}

}  // namespace frontend
