// Settled subtrees: the walk hands them over whole, and the made meshes place every vertex
// where the world shader would have placed it for the instance. No window needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "content/kit.h"
#include "frontend/scene_walk.h"
#include "frontend/settled_mesh.h"
#include "platform/engine.h"

namespace {

using engine::Mesh;
using engine::Vec3;

struct House {
  engine::Engine e;
  engine::GameObject* parts = nullptr;
  House() {
    const auto brick = content::Mat("Brick", {0.8f, 0.4f, 0.3f, 1}, "bricks");
    const auto plain = content::Mat("Plain", {1, 1, 1, 1});
    auto& house = content::Node(e, "House", nullptr, {4, 0, -2});
    house.transform().set_localEulerAngles({0, 30, 0});
    parts = &content::Node(e, "Parts", &house.transform(), {1, 0, 0});
    for (int i = 0; i < 3; ++i)
      content::Shape(e, "Wall", &parts->transform(), {static_cast<float>(i), 0.5f, 0}, {1, 1, 2},
                     brick);
    content::Shape(e, "Roof", &parts->transform(), {1, 1.5f, 0}, {3, 1, 2}, plain, Mesh::kWedge);
    content::Shape(e, "Door", &house.transform(), {0, 0.5f, 2}, {1, 1, 1}, plain);
    e.Step();
  }
  frontend::FrameScene Walk() {
    frontend::FrameScene s;
    frontend::WalkScene(e, tracker, s);
    return s;
  }
  frontend::WalkMemory tracker;
};

size_t Opaque(const frontend::FrameScene& s) {
  size_t n = 0;
  for (const auto& b : s.opaque) n += b.size();
  return n;
}

TEST(SettledWalk, StopsAtTheRootAndListsTheSameInstancesWhenAsked) {
  House h;
  const frontend::FrameScene loose = h.Walk();
  ASSERT_EQ(Opaque(loose), 5u);
  ASSERT_TRUE(loose.settled.empty());

  h.parts->Settle();
  const frontend::FrameScene s = h.Walk();
  EXPECT_EQ(Opaque(s), 1u) << "only the door is left to the walk";
  ASSERT_EQ(s.settled.size(), 1u);
  EXPECT_EQ(s.settled[0].id, h.parts->id());
  EXPECT_EQ(s.settled[0].look, h.parts->settled());
  EXPECT_EQ(s.instanceCount(), 2u) << "the settled parts count as one piece";
  EXPECT_EQ(s.visited, 3u) << "house, door, and the parts' root but none of its children";

  // The settled subtree, walked on its own, gives what the whole walk gave for it.
  frontend::FrameScene alone;
  frontend::WalkSettled(s.settled[0], alone);
  for (int b = 0; b < frontend::kBucketCount; ++b) {
    const auto& want = loose.opaque[static_cast<size_t>(b)];
    const auto& door = s.opaque[static_cast<size_t>(b)];
    const auto& got = alone.opaque[static_cast<size_t>(b)];
    ASSERT_EQ(got.size() + door.size(), want.size()) << "bucket " << b;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof got[i]), 0) << "bucket " << b << " #" << i;
  }
}

TEST(SettledWalk, ANewLookOrPlaceChangesTheFramesSignature) {
  House h;
  h.parts->Settle();
  const uint64_t first = h.Walk().Signature();
  EXPECT_EQ(h.Walk().Signature(), first) << "nothing changed";
  h.parts->Settle();
  const uint64_t relooked = h.Walk().Signature();
  EXPECT_NE(relooked, first);
  h.parts->transform().set_localPosition({2, 0, 0});
  EXPECT_NE(h.Walk().Signature(), relooked) << "moved as a whole";
}

// The world shader's placing of a unit-mesh vertex for an instance, written out with the
// engine's own quaternion.
TEST(SettledMesh, VerticesLieWhereTheShaderPutsTheInstancesOwn) {
  frontend::Instance in{};
  const engine::Quat q = engine::Quat::FromEuler({20, 35, -10});
  const float pos[3] = {3, 1.5f, -7}, scale[3] = {2, 0.5f, -3};
  for (int i = 0; i < 3; ++i) in.pos[i] = pos[i], in.scale[i] = scale[i];
  in.rot[0] = q.x, in.rot[1] = q.y, in.rot[2] = q.z, in.rot[3] = q.w;
  const float color[4] = {0.2f, 0.4f, 0.6f, 1};
  for (int i = 0; i < 4; ++i) in.color[i] = color[i];
  in.uv[0] = 0.25f, in.uv[1] = 0.5f, in.uv[2] = 2, in.uv[3] = 4;
  in.emission = 0.3f;
  const frontend::MeshVertex v{{0.5f, -0.5f, 0.5f}, {0, 0, 1}, {1, 0.5f}};
  const frontend::BakedVertex b = frontend::BakeVertex(in, v);
  const Vec3 want = Vec3{pos[0], pos[1], pos[2]} + q.Rotate({1.0f, -0.25f, -1.5f});
  EXPECT_NEAR(b.pos[0], want.x, 1e-5f);
  EXPECT_NEAR(b.pos[1], want.y, 1e-5f);
  EXPECT_NEAR(b.pos[2], want.z, 1e-5f);
  // A mirrored axis turns its normal round: divide by the scale, turn, make unit length.
  const Vec3 n = q.Rotate({0, 0, -1});
  EXPECT_NEAR(b.normal[0], n.x, 1e-5f);
  EXPECT_NEAR(b.normal[1], n.y, 1e-5f);
  EXPECT_NEAR(b.normal[2], n.z, 1e-5f);
  EXPECT_FLOAT_EQ(b.uv[0], 2.25f);
  EXPECT_FLOAT_EQ(b.uv[1], 2.5f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b.color[i], color[i]);
  EXPECT_FLOAT_EQ(b.emission, 0.3f);
}

TEST(SettledMesh, OnePiecePerTextureAndCastingWithTheCoarseShapesForTheSun) {
  House h;
  h.parts->Settle();
  const frontend::FrameScene s = h.Walk();
  frontend::FrameScene alone;
  frontend::WalkSettled(s.settled[0], alone);
  const frontend::UnitMeshes units;
  const frontend::BakedGroup g = frontend::BakeGroup(alone, units);
  ASSERT_EQ(g.pieces.size(), 2u) << "the brick walls and the plain roof";
  const auto box = static_cast<size_t>(Mesh::kBox), wedge = static_cast<size_t>(Mesh::kWedge);
  for (const frontend::BakedPiece& p : g.pieces) {
    const bool walls = p.texture == frontend::kTexBricks;
    const size_t unit = walls ? box : wedge;
    const size_t count = walls ? 3 : 1;
    EXPECT_TRUE(p.casts);
    EXPECT_EQ(p.vertices.size(), count * units.full[unit].size());
    EXPECT_EQ(p.indices.size(), count * units.full_idx[unit].size());
    for (uint32_t i : p.indices) ASSERT_LT(i, p.vertices.size());
    // Boxes and wedges are as coarse as they are fine: the sun sees the piece's own mesh.
    EXPECT_TRUE(p.caster_is_look);
    EXPECT_TRUE(p.caster_indices.empty());
  }
  // A round shape keeps coarse corners of its own for the sun.
  {
    frontend::FrameScene round;
    frontend::Instance in{};
    in.rot[3] = 1;
    in.scale[0] = in.scale[1] = in.scale[2] = 1;
    in.color[3] = 1;
    const int cylinder = static_cast<int>(Mesh::kCylinder);
    round.opaque[static_cast<size_t>(frontend::BucketOf(cylinder, frontend::kTexNone, true))]
        .push_back(in);
    const frontend::BakedGroup r = frontend::BakeGroup(round, units);
    ASSERT_EQ(r.pieces.size(), 1u);
    const frontend::BakedPiece& p = r.pieces[0];
    const auto c = static_cast<size_t>(cylinder);
    ASSERT_NE(units.coarse_idx[c].size(), units.full_idx[c].size());
    EXPECT_FALSE(p.caster_is_look);
    EXPECT_EQ(p.caster_indices.size(), units.coarse_idx[c].size());
    EXPECT_EQ(p.caster_vertices.size(), 3 * units.coarse[c].size());
    for (uint32_t i : p.caster_indices) ASSERT_LT(3 * i, p.caster_vertices.size());
  }
  // The box around every vertex: the walls span three metres along the house, turned 30 degrees.
  EXPECT_GT(g.hi.y, 1.99f);
  EXPECT_LT(g.lo.y, 1e-4f);
  EXPECT_GT((g.hi - g.lo).x, 2.5f);
}

}  // namespace
