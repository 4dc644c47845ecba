// Builds the unit shapes' vertices. Faces are wound from the outward normals, so every shape
// culls the same way.
#include "frontend/meshes.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/render.h"

namespace frontend {

namespace {

using engine::Vec3;

// Generates vertices and 16-bit indices for the six unit shapes on the CPU. BuildUnitMesh picks a
// shape function, which adds vertices to a Builder and joins them by index; every triangle ends in
// Tri, which settles its winding. A vertex must therefore be added, with its outward normal,
// before a triangle names it. Indices go straight into the caller's vector, while the vertices are
// moved out at the end.
constexpr float kPi = 3.14159265358979f;

struct Builder {
  std::vector<MeshVertex> v;
  // Borrowed from the caller, so it must outlive the Builder.
  std::vector<unsigned short>* idx;

  // Returns the new vertex's index, which fits 16 bits only while a mesh has at most 65536
  // vertices; the full sphere has 17 x 11 = 187.
  unsigned short Add(Vec3 p, Vec3 n, float u, float t) {
    v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, t}});
    return static_cast<unsigned short>(v.size() - 1);
  }
  static Vec3 P(const MeshVertex& m) { return {m.pos[0], m.pos[1], m.pos[2]}; }
  static Vec3 N(const MeshVertex& m) { return {m.normal[0], m.normal[1], m.normal[2]}; }
  // Adds a triangle wound counter-clockwise about its vertices' outward normal.
  void Tri(unsigned short a, unsigned short b, unsigned short c) {
    const Vec3 pa = P(v[a]), pb = P(v[b]), pc = P(v[c]);
    const Vec3 n = N(v[a]) + N(v[b]) + N(v[c]);
    // A negative dot product means the corners run clockwise seen from outside, so two are
    // swapped. Callers may list corners in either direction, but a wrong normal would get the face
    // culled.
    if ((pb - pa).Cross(pc - pa).Dot(n) < 0) std::swap(b, c);
    idx->push_back(a);
    idx->push_back(b);
    idx->push_back(c);
  }
  // Splits along the a-c diagonal, so the corners must go round the outline.
  void Quad(unsigned short a, unsigned short b, unsigned short c, unsigned short d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // A flat quad from four corners in order round the face.
  void Face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Arguments may be evaluated in any order; each corner still gets its own index, only the
    // buffer order can differ.
    Quad(Add(a, n, 0, 0), Add(b, n, 1, 0), Add(c, n, 1, 1), Add(d, n, 0, 1));
  }
};

// Faces share no vertices, since each corner needs three different normals: 24 vertices, 36
// indices.
void Box(Builder& b) {
  const float h = 0.5f;
  // +x, -x, +y, -y, +z, -z; corners listed so that u runs along the face and v upward.
  b.Face({h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});
  b.Face({-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});
  b.Face({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
  b.Face({-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});
  b.Face({h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});
  b.Face({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
}

void Plane(Builder& b) {
  const float h = 0.5f;
  // u follows x and v follows z from the -x -z corner; the renderer's StageTiles relies on this
  // when it splits a plane.
  b.Face({-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 1, 0});
}

void Wedge(Builder& b) {
  const float h = 0.5f;
  b.Face({-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});  // bottom
  b.Face({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});  // back
  // The slope drops 1 over a depth of 1, so its unit normal has equal y and z parts, about 0.707.
  const float s = std::sqrt(0.5f);
  b.Face({h, -h, h}, {-h, -h, h}, {-h, h, -h}, {h, h, -h}, {0, s, s});  // slope
  for (float x : {-h, h}) {
    const Vec3 n{x > 0 ? 1.0f : -1.0f, 0, 0};
    b.Tri(b.Add({x, -h, h}, n, 1, 0), b.Add({x, -h, -h}, n, 0, 0), b.Add({x, h, -h}, n, 0, 1));
  }
}

void Cylinder(Builder& b, int segments, bool cone) {
  const float h = 0.5f, r = 0.5f;
  // Sides: a cone's normals lean up by its slope.
  const float ny = cone ? r / std::sqrt(r * r + 1.0f) : 0.0f;
  // With radius 0.5 and height 1, a cone's normal is about 0.894 outward and 0.447 up, which has
  // length 1.
  const float nr = cone ? 1.0f / std::sqrt(r * r + 1.0f) : 1.0f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    // The last segment ends at u = 1 on its own vertices; sharing the first segment's, at u = 0,
    // would squeeze the whole texture backwards into it.
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
    const Vec3 n0{d0.x * nr, ny, d0.z * nr}, n1{d1.x * nr, ny, d1.z * nr};
    const auto b0 = b.Add({d0.x * r, -h, d0.z * r}, n0, u0, 0);
    const auto b1 = b.Add({d1.x * r, -h, d1.z * r}, n1, u1, 0);
    if (cone) {
      // The tip has no single normal, so each segment adds its own tip vertex facing its middle
      // angle.
      const float am = (a0 + a1) / 2;
      const Vec3 nm{std::cos(am) * nr, ny, std::sin(am) * nr};
      b.Tri(b0, b1, b.Add({0, h, 0}, nm, (u0 + u1) / 2, 1));
    } else {
      b.Quad(b0, b1, b.Add({d1.x * r, h, d1.z * r}, n1, u1, 1),
             b.Add({d0.x * r, h, d0.z * r}, n0, u0, 1));
    }
  }
  // Caps: the bottom always, the top for a cylinder.
  for (int cap = 0; cap < (cone ? 1 : 2); ++cap) {
    const float y = cap == 0 ? -h : h;
    const Vec3 n{0, cap == 0 ? -1.0f : 1.0f, 0};
    // The cap's texture is a disc around the middle of the image: angle 0 lands at (1, 0.5).
    const auto centre = b.Add({0, y, 0}, n, 0.5f, 0.5f);
    for (int i = 0; i < segments; ++i) {
      const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      b.Tri(centre,
            b.Add({std::cos(a0) * r, y, std::sin(a0) * r}, n, 0.5f + std::cos(a0) / 2,
                  0.5f + std::sin(a0) / 2),
            b.Add({std::cos(a1) * r, y, std::sin(a1) * r}, n, 0.5f + std::cos(a1) / 2,
                  0.5f + std::sin(a1) / 2));
    }
  }
}

void Sphere(Builder& b, int slices, int stacks) {
  const auto first = static_cast<unsigned short>(b.v.size());
  for (int s = 0; s <= stacks; ++s) {
    const float phi = kPi * static_cast<float>(s) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
      // Rows climb from the bottom pole (phi 0, y = -1) to the top; the unit normal, halved, is
      // also the position.
      const Vec3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
      b.Add(n * 0.5f, n, static_cast<float>(i) / static_cast<float>(slices),
            static_cast<float>(s) / static_cast<float>(stacks));
    }
  }
  // One more than the slices, because the seam column is stored twice, with u = 0 and u = 1.
  const int row = slices + 1;
  for (int s = 0; s < stacks; ++s)
    for (int i = 0; i < slices; ++i) {
      const auto a = static_cast<unsigned short>(first + s * row + i);
      const auto c = static_cast<unsigned short>(a + row);
      // In the first and last stacks one edge of each quad shrinks to a pole, so the triangle
      // without area is skipped. 16 x 10 gives 288 triangles.
      if (s > 0) b.Tri(a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(c + 1));
      if (s < stacks - 1) b.Tri(a, static_cast<unsigned short>(c + 1), c);
    }
}

}  // namespace

std::vector<MeshVertex> BuildUnitMesh(int mesh, std::vector<unsigned short>& indices,
                                      MeshDetail detail) {
  indices.clear();
  Builder b{{}, &indices};
  // Renderer::Init reuses the full mesh for shadows when both index counts match, so a coarse
  // shape must differ in that count to be used.
  const bool coarse = detail == MeshDetail::kCoarse;
  switch (static_cast<engine::Mesh>(mesh)) {
    case engine::Mesh::kBox:
      Box(b);
      break;
    case engine::Mesh::kCylinder:
      Cylinder(b, coarse ? 10 : 18, false);
      break;
    case engine::Mesh::kSphere:
      if (coarse)
        Sphere(b, 8, 6);
      else
        Sphere(b, 16, 10);
      break;
    case engine::Mesh::kPlane:
      Plane(b);
      break;
    case engine::Mesh::kCone:
      Cylinder(b, coarse ? 10 : 18, true);
      break;
    case engine::Mesh::kWedge:
      Wedge(b);
      break;
  }
  // A member is not moved implicitly on return, so without std::move the vertices would be copied.
  // A mesh value matching no case returns empty, with no indices.
  return std::move(b.v);
}

}  // namespace frontend
