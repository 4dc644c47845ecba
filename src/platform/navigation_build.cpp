// Navigation's surface, built once per change of the ground: Recast rasterises the ground tops
// into one solo navigation mesh with the obstacle footprints cut out, and Detour gets the mesh.
// Build time only; the agents that walk on it are in navigation.cpp.
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation_footprint.h"
#include "platform/navigation_impl.h"

namespace engine {

namespace {

using nav::kWalkFlag;

// Owning pointers for the Recast and Detour objects.
struct HeightfieldFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};

// A box footprint in world space: the four corners of its top (ground) or base (obstacle).
struct Footprint {
  float corners[4 * 3];
  float y;
  float height;
};

Footprint MakeFootprint(const Transform& t, float height, float grow) {
  Footprint f{};
  FootprintCorners(t, grow, f.corners);
  f.y = t.position().y;
  f.height = height;
  return f;
}

bool InsideFootprint(const Footprint& f, float x, float z, float margin) {
  // The corners run (-,-), (-,+), (+,+), (+,-): test against both local axes.
  const float* a = f.corners;
  const float* b = f.corners + 3;  // along local z
  const float* d = f.corners + 9;  // along local x
  const float ex = d[0] - a[0], ez = d[2] - a[2];
  const float fx = b[0] - a[0], fz = b[2] - a[2];
  const float lx = std::sqrt(ex * ex + ez * ez), lz = std::sqrt(fx * fx + fz * fz);
  const float px = x - a[0], pz = z - a[2];
  const float u = lx > 0 ? (px * ex + pz * ez) / lx : 0;
  const float v = lz > 0 ? (px * fx + pz * fz) / lz : 0;
  return u >= -margin && u <= lx + margin && v >= -margin && v <= lz + margin;
}

}  // namespace

bool NavigationSystem::Impl::BuildMesh(const Settings& s, std::string* error) {
  std::vector<Footprint> tops;
  for (NavGround* g : grounds) tops.push_back(MakeFootprint(g->transform(), 0, 0));
  if (tops.empty()) return false;

  // Ground tops: two triangles each, wound so that their normals point up.
  std::vector<float> verts;
  std::vector<int> tris;
  for (const Footprint& f : tops) {
    const int base = static_cast<int>(verts.size() / 3);
    verts.insert(verts.end(), f.corners, f.corners + 12);
    const int t[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    tris.insert(tris.end(), t, t + 6);
  }
  const int nverts = static_cast<int>(verts.size() / 3);
  const int ntris = static_cast<int>(tris.size() / 3);
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), RC_WALKABLE_AREA);

  rcConfig cfg{};
  cfg.cs = std::max(s.cellSize, 0.01f);
  cfg.ch = std::max(s.cellHeight, 0.01f);
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentClimb / cfg.ch)));
  cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs)));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  cfg.bmin[1] -= 1.0f;
  cfg.bmax[1] += s.agentHeight + 1.0f;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) {
    *error = "the ground is empty";
    return false;
  }

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    *error = "out of memory for the height field";
    return false;
  }
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb)) {
    *error = "rasterization failed";
    return false;
  }
  // Ground tops only overlap where pieces are stacked: drop spans without head room. (The
  // ledge filter is not needed: edges and steps are boundaries of the compact field anyway,
  // and the erosion keeps agents an agent radius from them.)
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    *error = "could not build the compact height field";
    return false;
  }
  solid.reset();

  // Obstacles: every cell the footprint touches (grown by half a cell, as cells are tested at
  // their centres) becomes unwalkable, from an agent height below the base to the top; the
  // erosion below then keeps agents an agent radius away from it.
  for (NavObstacle* o : obstacles) {
    const Footprint f = MakeFootprint(o->transform(), o->height, cfg.cs * 0.5f);
    const float hmin = f.y - s.agentHeight;
    const float hmax = f.y + std::max(o->height, 0.0f);
    rcMarkConvexPolyArea(&ctx, f.corners, 4, hmin, hmax, RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    *error = "erosion failed";
    return false;
  }
  // Watershed regions: the best polygons for paths. (Monotone regions build in about half
  // the time but make long thin polygons; layers were slower here.)
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    *error = "could not build regions";
    return false;
  }
  std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    *error = "could not build contours";
    return false;
  }
  std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    *error = "could not build polygons";
    return false;
  }
  if (pmesh->npolys == 0) {
    *error = "no walkable area is left";
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = kWalkFlag;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  dtVcopy(params.bmin, pmesh->bmin);
  dtVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    *error = "could not create the navigation mesh data";
    return false;
  }
  dtNavMesh* nav = dtAllocNavMesh();
  if (!nav || dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
    if (nav)
      dtFreeNavMesh(nav);
    else
      dtFree(data);
    *error = "could not create the navigation mesh";
    return false;
  }

  // Heights are stored in cell-height steps; put every vertex back onto the exact top of the
  // ground it lies on, so that agents stand at the ground's height.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav)->getTile(0);
  if (tile && tile->header) {
    const float tol = cfg.ch * 2 + s.agentClimb;
    for (int i = 0; i < tile->header->vertCount; ++i) {
      float* v = &tile->verts[i * 3];
      float best = tol;
      float y = v[1];
      for (const Footprint& f : tops) {
        if (!InsideFootprint(f, v[0], v[2], cfg.cs * 2)) continue;
        const float d = std::fabs(f.y - v[1]);
        if (d <= best) {
          best = d;
          y = f.y;
        }
      }
      v[1] = y;
    }
  }

  mesh = nav;
  dtVcopy(bmin, pmesh->bmin);
  dtVcopy(bmax, pmesh->bmax);
  return true;
}

}  // namespace engine
