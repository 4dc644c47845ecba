// Navigation for the browser build: Recast builds the surface, Detour finds the nearest points
// and DetourCrowd moves the agents, from the @recast-navigation/wasm module (the same library the
// desktop links). The game's module calls these through globalThis.digsiteNav; the agent rules
// (no separation, braking, exact arrival) stay on the game's side, as on the desktop.
import Recast from "./recast-navigation.wasm.js";

const NULL_AREA = 0;
const WALKABLE_AREA = 63;
const WALK_FLAG = 1;
const VERTS_PER_POLY = 6;
const MAX_PATH = 256;

export async function loadNavigation() {
  const R = await Recast();
  const rc = new R.Recast();
  const dt = new R.Detour();
  const builder = new R.DetourNavMeshBuilder();
  const floats = (src) => {
    const a = new R.FloatArray();
    a.copy(Array.from(src), src.length);
    return a;
  };
  const ints = (src) => {
    const a = new R.IntArray();
    a.copy(Array.from(src), src.length);
    return a;
  };

  const nav = {
    mesh: null,
    query: null,
    crowd: null,
    filter: null,
    params: {},
    bmin: [0, 0, 0],
    bmax: [0, 0, 0],

    drop() {
      if (this.crowd) dt.freeCrowd(this.crowd);
      if (this.query) this.query.destroy();
      if (this.mesh) this.mesh.destroy();
      this.crowd = this.query = this.mesh = null;
    },

    // verts/tris: the ground tops; tops: per ground piece 12 corner floats and its height;
    // obstacles: per obstacle 12 corner floats, the lowest and highest blocked height.
    // Returns "" when built, else what went wrong.
    build(verts, tris, tops, obstacles, s) {
      this.drop();
      const cfg = new R.rcConfig();
      cfg.cs = Math.max(s.cellSize, 0.01);
      cfg.ch = Math.max(s.cellHeight, 0.01);
      cfg.walkableSlopeAngle = s.maxSlopeDegrees;
      cfg.walkableHeight = Math.max(3, Math.ceil(s.agentHeight / cfg.ch));
      cfg.walkableClimb = Math.max(0, Math.floor(s.agentClimb / cfg.ch));
      cfg.walkableRadius = Math.max(0, Math.ceil(s.agentRadius / cfg.cs));
      cfg.maxEdgeLen = Math.trunc(12.0 / cfg.cs);
      cfg.maxSimplificationError = 1.3;
      cfg.minRegionArea = 8 * 8;
      cfg.mergeRegionArea = 20 * 20;
      cfg.maxVertsPerPoly = VERTS_PER_POLY;
      const nverts = verts.length / 3, ntris = tris.length / 3;
      const vArr = floats(verts), tArr = ints(tris);
      const bounds = rc.calcBounds(vArr, nverts);
      const bmin = [0, 1, 2].map((i) => bounds.get_bmin(i));
      const bmax = [0, 1, 2].map((i) => bounds.get_bmax(i));
      bmin[1] -= 1.0;
      bmax[1] += s.agentHeight + 1.0;
      const grid = rc.calcGridSize(bmin, bmax, cfg.cs);
      if (grid.width <= 0 || grid.height <= 0) return "the ground is empty";
      const ctx = new R.rcContext();
      const solid = rc.allocHeightfield();
      const free = () => {
        vArr.free();
        tArr.free();
      };
      if (!rc.createHeightfield(ctx, solid, grid.width, grid.height, bmin, bmax, cfg.cs, cfg.ch)) {
        free();
        return "out of memory for the height field";
      }
      const areas = new R.UnsignedCharArray();
      areas.copy(new Array(ntris).fill(WALKABLE_AREA), ntris);
      const rasterized = rc.rasterizeTriangles(ctx, vArr, nverts, tArr, areas, ntris, solid,
                                               cfg.walkableClimb);
      areas.free();
      free();
      if (!rasterized) {
        rc.freeHeightfield(solid);
        return "rasterization failed";
      }
      rc.filterWalkableLowHeightSpans(ctx, cfg.walkableHeight, solid);
      const chf = rc.allocCompactHeightfield();
      const compact = rc.buildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, solid, chf);
      rc.freeHeightfield(solid);
      if (!compact) {
        rc.freeCompactHeightfield(chf);
        return "could not build the compact height field";
      }
      for (let o = 0; o + 14 <= obstacles.length; o += 14) {
        const corners = floats(obstacles.subarray(o, o + 12));
        rc.markConvexPolyArea(ctx, corners, 4, obstacles[o + 12], obstacles[o + 13], NULL_AREA, chf);
        corners.free();
      }
      let error = "";
      if (!rc.erodeWalkableArea(ctx, cfg.walkableRadius, chf)) error = "erosion failed";
      else if (!rc.buildDistanceField(ctx, chf) ||
               !rc.buildRegions(ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        error = "could not build regions";
      const cset = rc.allocContourSet();
      if (!error && !rc.buildContours(ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, cset,
                                      constant(R.RC_CONTOUR_TESS_WALL_EDGES)))
        error = "could not build contours";
      rc.freeCompactHeightfield(chf);
      const pmesh = rc.allocPolyMesh();
      if (!error && !rc.buildPolyMesh(ctx, cset, cfg.maxVertsPerPoly, pmesh))
        error = "could not build polygons";
      rc.freeContourSet(cset);
      if (!error && pmesh.npolys === 0) error = "no walkable area is left";
      if (error) {
        rc.freePolyMesh(pmesh);
        return error;
      }
      for (let i = 0; i < pmesh.npolys; ++i) pmesh.set_flags(i, WALK_FLAG);

      const params = new R.dtNavMeshCreateParams();
      builder.setPolyMeshCreateParams(params, pmesh);
      params.walkableHeight = s.agentHeight;
      params.walkableRadius = s.agentRadius;
      params.walkableClimb = s.agentClimb;
      params.cs = cfg.cs;
      params.ch = cfg.ch;
      params.buildBvTree = true;
      // No detail mesh (as on the desktop): heights come from the ground tops below.
      const data = builder.createNavMeshData(params);
      for (let i = 0; i < 3; ++i) {
        this.bmin[i] = pmesh.get_bmin(i);
        this.bmax[i] = pmesh.get_bmax(i);
      }
      rc.freePolyMesh(pmesh);
      if (!data.success) return "could not create the navigation mesh data";
      const mesh = new R.NavMesh();
      if (!mesh.initSolo(data.navMeshData)) {
        mesh.destroy();
        return "could not create the navigation mesh";
      }
      // Heights are stored in cell-height steps; put every vertex back onto the exact top of
      // the ground it lies on, so that agents stand at the ground's height.
      const tile = mesh.getTile(0);
      if (tile && tile.header) {
        const tol = cfg.ch * 2 + s.agentClimb;
        const margin = cfg.cs * 2;
        for (let i = 0; i < tile.header.vertCount; ++i) {
          const x = tile.get_verts(i * 3), y0 = tile.get_verts(i * 3 + 1), z = tile.get_verts(i * 3 + 2);
          let best = tol, y = y0;
          for (let t = 0; t + 13 <= tops.length; t += 13) {
            if (!insideFootprint(tops, t, x, z, margin)) continue;
            const d = Math.abs(tops[t + 12] - y0);
            if (d <= best) {
              best = d;
              y = tops[t + 12];
            }
          }
          tile.set_verts(i * 3 + 1, y);
        }
      }
      const query = new R.NavMeshQuery();
      if (dt.statusFailed(query.init(mesh, 4096))) {
        mesh.destroy();
        return "could not make a query for the surface";
      }
      this.mesh = mesh;
      this.query = query;
      this.filter = new R.dtQueryFilter();
      this.filter.setIncludeFlags(WALK_FLAG);
      this.filter.setExcludeFlags(0);
      return "";
    },

    // The nearest surface point within the half extents: [ref, x, y, z] (ref 0: none).
    nearest(x, y, z, ex, ey, ez) {
      const ref = new R.UnsignedIntRef();
      const pt = new R.Vec3();
      const over = new R.BoolRef();
      this.query.findNearestPoly([x, y, z], [ex, ey, ez], this.filter, ref, pt, over);
      const out = [ref.value, pt.x, pt.y, pt.z];
      R.destroy(ref);
      R.destroy(pt);
      R.destroy(over);
      return out;
    },

    // Length of the way from (x, y, z) on polygon `from` to the agent's target.
    pathLength(from, x, y, z, toRef, tx, ty, tz) {
      const path = new R.UnsignedIntArray();
      path.resize(MAX_PATH);
      this.query.findPath(from, toRef, [x, y, z], [tx, ty, tz], this.filter, path, MAX_PATH);
      const straight = new R.FloatArray();
      const flags = new R.UnsignedCharArray();
      const refs = new R.UnsignedIntArray();
      const count = new R.IntRef();
      straight.resize(MAX_PATH * 3);
      flags.resize(MAX_PATH);
      refs.resize(MAX_PATH);
      let d = Math.hypot(tx - x, ty - y, tz - z);
      if (path.get_size() > 0) {
        this.query.findStraightPath([x, y, z], [tx, ty, tz], path, straight, flags, refs, count,
                                    MAX_PATH, 0);
        d = 0;
        let px = x, py = y, pz = z;
        for (let i = 0; i < count.value; ++i) {
          const cx = straight.get(i * 3), cy = straight.get(i * 3 + 1), cz = straight.get(i * 3 + 2);
          d += Math.hypot(cx - px, cy - py, cz - pz);
          px = cx;
          py = cy;
          pz = cz;
        }
      }
      path.free();
      straight.free();
      flags.free();
      refs.free();
      R.destroy(count);
      return d;
    },

    crowdInit(capacity, maxRadius) {
      for (const k in this.params) R.destroy(this.params[k]);
      this.params = {};
      this.crowd = dt.allocCrowd();
      return this.crowd.init(capacity, maxRadius, this.mesh.getNavMesh());
    },

    // Agents that never see each other: height 0 keeps them out of each other's neighbour
    // lists, and no separation, avoidance or shortcuts.
    addAgent(x, y, z, radius, accel, range) {
      const p = new R.dtCrowdAgentParams();
      p.radius = radius;
      p.height = 0;
      p.maxAcceleration = accel;
      p.maxSpeed = 0;
      p.collisionQueryRange = range;
      p.pathOptimizationRange = 1.0;
      p.separationWeight = 0;
      p.updateFlags = 0;
      p.obstacleAvoidanceType = 0;
      p.queryFilterType = 0;
      const idx = this.crowd.addAgent([x, y, z], p);
      if (idx >= 0) this.params[idx] = p;
      else R.destroy(p);
      return idx;
    },

    removeAgent(idx) {
      this.crowd.removeAgent(idx);
      if (this.params[idx]) R.destroy(this.params[idx]);
      delete this.params[idx];
    },

    // Puts the agent on (x, y, z) of polygon ref, standing still with no target.
    put(idx, ref, x, y, z) {
      const ag = this.crowd.getEditableAgent(idx);
      if (ref) {
        ag.get_corridor().reset(ref, [x, y, z]);
        ag.set_npos(0, x);
        ag.set_npos(1, y);
        ag.set_npos(2, z);
        ag.get_boundary().reset();
      }
      this.crowd.resetMoveTarget(idx);
      this.halt(idx);
      ag.set_ncorners(0);
      ag.set_state(constant(R.DT_CROWDAGENT_STATE_WALKING));
    },

    halt(idx) {
      const ag = this.crowd.getEditableAgent(idx);
      for (let i = 0; i < 3; ++i) {
        ag.set_vel(i, 0);
        ag.set_dvel(i, 0);
        ag.set_nvel(i, 0);
      }
      ag.set_desiredSpeed(0);
    },

    requestMove(idx, ref, x, y, z) {
      return this.crowd.requestMoveTarget(idx, ref, [x, y, z]);
    },

    // This step's speed cap and acceleration; the crowd never replans by itself.
    setMotion(idx, maxSpeed, accel) {
      const ag = this.crowd.getEditableAgent(idx);
      const p = this.params[idx];
      if (p && (p.maxSpeed !== maxSpeed || p.maxAcceleration !== accel)) {
        p.maxSpeed = maxSpeed;
        p.maxAcceleration = accel;
        this.crowd.updateAgentParameters(idx, p);
      }
      ag.set_targetReplanTime(0);
      if (maxSpeed <= 0) this.halt(idx);
    },

    update(seconds) {
      this.crowd.update(seconds, null);
    },

    // Writes 26 floats into out from `at`: position (0-2), velocity (3-5), target state (6),
    // corner count (7), 4 corners (8-19), their flags as two 16-bit halves (20, 21), target
    // point (22-24) and target polygon (25).
    read(idx, out, at) {
      const ag = this.crowd.getAgent(idx);
      for (let i = 0; i < 3; ++i) {
        out[at + i] = ag.get_npos(i);
        out[at + 3 + i] = ag.get_vel(i);
        out[at + 22 + i] = ag.get_targetPos(i);
      }
      out[at + 6] = ag.get_targetState();
      const n = ag.get_ncorners();
      out[at + 7] = n;
      for (let c = 0; c < n && c < 4; ++c)
        for (let i = 0; i < 3; ++i) out[at + 8 + c * 3 + i] = ag.get_cornerVerts(c * 3 + i);
      let flags = 0;
      for (let c = 0; c < n && c < 4; ++c) flags |= (ag.get_cornerFlags(c) & 0xff) << (c * 8);
      out[at + 20] = flags & 0xffff;
      out[at + 21] = (flags >>> 16) & 0xffff;
      out[at + 25] = ag.get_targetRef();
    },
  };
  return nav;
}

// The module's enumeration values are numbers, or functions that give them in some builds.
function constant(v) {
  return typeof v === "function" ? v() : v;
}

// Whether (x, z) lies on the footprint at tops[t..t+12] (corners (-,-), (-,+), (+,+), (+,-)).
function insideFootprint(f, t, x, z, margin) {
  const ax = f[t], az = f[t + 2];
  const bx = f[t + 3], bz = f[t + 5];
  const dx = f[t + 9], dz = f[t + 11];
  const ex = dx - ax, ez = dz - az, fx = bx - ax, fz = bz - az;
  const lx = Math.hypot(ex, ez), lz = Math.hypot(fx, fz);
  const px = x - ax, pz = z - az;
  const u = lx > 0 ? (px * ex + pz * ez) / lx : 0;
  const v = lz > 0 ? (px * fx + pz * fz) / lz : 0;
  return u >= -margin && u <= lx + margin && v >= -margin && v <= lz + margin;
}
