// Navigation in the browser build: the same Recast/Detour/DetourCrowd library as the desktop,
// as the page's @recast-navigation/wasm module (web/site/nav.js wraps it as globalThis
// digsiteNav). The surface is built with the desktop's settings and pipeline; the agent rules
// are the desktop's too:
// - Agents never interact: no separation, no avoidance, height 0 so that no agent is another's
//   neighbour, a tiny radius.
// - The crowd plans each request itself; pathPending lasts until it has a path.
// - Arrival is handled here: the agent brakes (v <= sqrt(2 a d)) towards its stopping point,
//   and the step that reaches or passes that point puts it exactly there and stops it.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/navigation.h"
#include "platform/navigation_agent.h"
#include "platform/navigation_footprint.h"

namespace engine {

namespace {

constexpr int kCapacity = 256;  // agents in the crowd at once
constexpr float kCrowdRadius = 0.005f;
constexpr float kCrowdMaxRadius = 1.0f;
// The crowd's wall list and neighbour search: neither steers (no avoidance, no separation),
// so a small range only saves work.
constexpr float kCollisionRange = 0.25f;
constexpr int kStraightEnd = 2;  // DT_STRAIGHTPATH_END
// Target states of a crowd agent (DT_CROWDAGENT_TARGET_*).
constexpr int kTargetNone = 0;
constexpr int kTargetFailed = 1;
constexpr int kTargetValid = 2;
// js_nav_read spells the same 26 out in its view, and ReadAgent indexes up to raw[25], so the
// three change together.
constexpr int kReadFloats = 26;  // what digsiteNav.read writes per agent

// clang-format off
EM_JS(int, js_nav_ready, (), { return globalThis.digsiteNav ? 1 : 0; });
EM_JS(void, js_nav_drop, (), { if (globalThis.digsiteNav) digsiteNav.drop(); });
// Pointers are byte addresses, so >> 2 turns them into indices of the 4-byte heap views. slice
// copies the data out of the heap. Each top takes 13 floats and each obstacle 14, the strides
// BuildMesh pushes. Returns 0 on success, else an error text from _malloc that the caller must
// free.
EM_JS(char*, js_nav_build, (const float* verts, int nverts, const int* tris, int ntris,
                            const float* tops, int ntops, const float* obst, int nobst,
                            float cs, float ch, float height, float radius, float climb,
                            float slope), {
  const err = digsiteNav.build(
      HEAPF32.slice(verts >> 2, (verts >> 2) + nverts * 3),
      HEAP32.slice(tris >> 2, (tris >> 2) + ntris * 3),
      HEAPF32.slice(tops >> 2, (tops >> 2) + ntops * 13),
      HEAPF32.slice(obst >> 2, (obst >> 2) + nobst * 14),
      {cellSize: cs, cellHeight: ch, agentHeight: height, agentRadius: radius, agentClimb: climb,
       maxSlopeDegrees: slope});
  if (!err) return 0;
  const n = lengthBytesUTF8(err) + 1, p = _malloc(n);
  stringToUTF8(err, p, n);
  return p;
});
EM_JS(int, js_nav_crowd, (int cap, float max_radius), {
  return digsiteNav.crowdInit(cap, max_radius) ? 1 : 0;
});
// Returns the polygon reference, 0 for none, and writes the point to `out` in either case. A
// double holds whole numbers exactly up to 2^53, so a reference with its top bit set does not turn
// negative as it would in an int.
EM_JS(double, js_nav_nearest, (float x, float y, float z, float ex, float ey, float ez, float* out), {
  const r = digsiteNav.nearest(x, y, z, ex, ey, ez);
  HEAPF32[(out >> 2) + 0] = r[1];
  HEAPF32[(out >> 2) + 1] = r[2];
  HEAPF32[(out >> 2) + 2] = r[3];
  return r[0];
});
EM_JS(double, js_nav_bound, (int i), {
  return i < 3 ? digsiteNav.bmin[i] : digsiteNav.bmax[i - 3];
});
EM_JS(int, js_nav_add, (float x, float y, float z, float radius, float accel, float range), {
  return digsiteNav.addAgent(x, y, z, radius, accel, range);
});
EM_JS(void, js_nav_remove, (int idx), { digsiteNav.removeAgent(idx); });
EM_JS(void, js_nav_put, (int idx, double ref, float x, float y, float z), {
  digsiteNav.put(idx, ref, x, y, z);
});
EM_JS(int, js_nav_request, (int idx, double ref, float x, float y, float z), {
  return digsiteNav.requestMove(idx, ref, x, y, z) ? 1 : 0;
});
EM_JS(void, js_nav_reset_move, (int idx), { digsiteNav.crowd.resetMoveTarget(idx); });
EM_JS(void, js_nav_motion, (int idx, float max_speed, float accel), {
  digsiteNav.setMotion(idx, max_speed, accel);
});
EM_JS(void, js_nav_update, (float dt), { digsiteNav.update(dt); });
// subarray is a view of the heap, not a copy, so what the module writes lands straight in the
// caller's array. It is made afresh on each call because a view taken before the heap grows stops
// working.
EM_JS(void, js_nav_read, (int idx, float* out), {
  const view = HEAPF32.subarray(out >> 2, (out >> 2) + 26);
  digsiteNav.read(idx, view, 0);
});
EM_JS(double, js_nav_path_length, (double from, float x, float y, float z, double to, float tx,
                                    float ty, float tz), {
  return digsiteNav.pathLength(from, x, y, z, to, tx, ty, tz);
});
// clang-format on

// One agent's state after a crowd step, as digsiteNav.read lays it out.
struct AgentState {
  float pos[3], vel[3];
  int target_state = kTargetNone;
  int ncorners = 0;
  float corners[12];
  unsigned char flags[4];
  float target[3];
  double target_ref = 0;
};

// Unpacks the flat floats: position 0-2, velocity 3-5, target state 6, corner count 7, corners
// 8-19, packed flags 20-21, target 22-24, target polygon 25.
AgentState ReadAgent(int idx) {
  float raw[kReadFloats] = {};
  js_nav_read(idx, raw);
  AgentState s{};
  for (int i = 0; i < 3; ++i) {
    s.pos[i] = raw[i];
    s.vel[i] = raw[3 + i];
    s.target[i] = raw[22 + i];
  }
  s.target_state = static_cast<int>(raw[6]);
  // The corner and flag arrays hold four entries, and later code reads flags[n - 1], so the count
  // must stay within 0..4.
  s.ncorners = std::clamp(static_cast<int>(raw[7]), 0, 4);
  for (int i = 0; i < 12; ++i) s.corners[i] = raw[8 + i];
  // Two flag bytes travel in each float, which holds 16-bit values exactly: 513 unpacks to 1 for
  // the first corner and 2 for the second.
  const auto lo = static_cast<unsigned>(raw[20]), hi = static_cast<unsigned>(raw[21]);
  s.flags[0] = static_cast<unsigned char>(lo & 0xff);
  s.flags[1] = static_cast<unsigned char>(lo >> 8);
  s.flags[2] = static_cast<unsigned char>(hi & 0xff);
  s.flags[3] = static_cast<unsigned char>(hi >> 8);
  s.target_ref = raw[25];
  return s;
}

Vec3 FromF(const float* f) {
  return {f[0], f[1], f[2]};
}

using nav::Dist;
using nav::kArriveEpsilon;
using nav::PointAlong;
using nav::PolylineLength;

}  // namespace

// ---------------------------------------------------------------------------------------------

struct NavigationSystem::Impl {
  // These three lists point at components they do not own; each component takes itself out in its
  // OnDisable.
  std::vector<NavGround*> grounds;
  std::vector<NavObstacle*> obstacles;
  std::vector<NavMeshAgent*> agents;  // registration order: the order of every pass
  // By crowd slot: the agent that holds it, or null while it is free.
  std::vector<NavMeshAgent*> slots = std::vector<NavMeshAgent*>(kCapacity, nullptr);
  // By crowd slot: the crowd has the agent's request and is finding its path.
  std::vector<bool> asked = std::vector<bool>(kCapacity, false);
  // The surface no longer matches the grounds and obstacles. It starts true so that the first step
  // with an agent builds one.
  bool dirty = true;
  bool have_mesh = false;
  // Never reset, so a page without the module logs its error once and not at every rebuild.
  bool warned_missing = false;
  // Bounds of the built surface, which Nearest uses to size its wide search.
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};

  // The surface and crowd live on the page's side, where destroying this object alone would not
  // release them.
  ~Impl() { Drop(); }

  bool built() const { return have_mesh; }

  // Checks the agent's own record against the slot table, so an index left from a dropped crowd,
  // or one now held by another agent, does not count. The range test must come before the lookup.
  bool Owns(const NavMeshAgent& a) const {
    return have_mesh && a.placed_ && a.crowd_index_ >= 0 && a.crowd_index_ < kCapacity &&
           slots[static_cast<size_t>(a.crowd_index_)] == &a;
  }

  // Forgets the slots but does not touch the agents' own placed_ and crowd_index_, so Rebuild and
  // OnSceneUnload call UnplaceAll first.
  void Drop() {
    if (have_mesh) js_nav_drop();
    have_mesh = false;
    std::fill(slots.begin(), slots.end(), nullptr);
    std::fill(asked.begin(), asked.end(), false);
  }
  bool Asked(const NavMeshAgent& a) const { return Owns(a) && asked[Slot(a)]; }
  static size_t Slot(const NavMeshAgent& a) { return static_cast<size_t>(a.crowd_index_); }

  void UnplaceAll() {
    for (NavMeshAgent* a : agents) NavigationSystem::UnplaceAgent(*a);
  }

  bool BuildMesh(const Settings& s, std::string* error);
  // Nearest surface point; returns the polygon (0: none).
  double Nearest(const float* p, float* out) const;
  bool Place(NavMeshAgent& a, Log& log);
  void Plan(NavMeshAgent& a);
  void Arrive(NavMeshAgent& a, const float* point);
  bool Settle(NavMeshAgent& a, const AgentState& st, const float* from);
  float FullRemaining(const NavMeshAgent& a) const;
  void WriteTransform(NavMeshAgent& a, float dt);
};

// Flattens the components into plain arrays for the module: two triangles and a top per ground,
// and a grown footprint with a height span per obstacle. On a module error it fills *error and
// leaves have_mesh false.
bool NavigationSystem::Impl::BuildMesh(const Settings& s, std::string* error) {
  if (grounds.empty()) return false;
  std::vector<float> verts, tops, obst;
  std::vector<int> tris;
  for (NavGround* g : grounds) {
    float c[12];
    FootprintCorners(g->transform(), 0, c);
    const int base = static_cast<int>(verts.size() / 3);
    verts.insert(verts.end(), c, c + 12);
    // Splits the four corners into two triangles along one diagonal. The second ground has base 4
    // and gives 4,5,6 and 4,6,7.
    const int t[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    tris.insert(tris.end(), t, t + 6);
    tops.insert(tops.end(), c, c + 12);
    tops.push_back(g->transform().position().y);
  }
  const float cs = std::max(s.cellSize, 0.01f);
  for (NavObstacle* o : obstacles) {
    float c[12];
    // Grown by half a cell, as cells are tested at their centres.
    FootprintCorners(o->transform(), cs * 0.5f, c);
    obst.insert(obst.end(), c, c + 12);
    const float y = o->transform().position().y;
    // The blocked span starts an agent's height below the obstacle, since an agent standing that
    // much lower still reaches up to it. With y 1, agentHeight 2 and height 3 it runs from -1 to
    // 4; a negative height counts as 0.
    obst.push_back(y - s.agentHeight);
    obst.push_back(y + std::max(o->height, 0.0f));
  }
  char* err =
      js_nav_build(verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                   static_cast<int>(tris.size() / 3), tops.data(), static_cast<int>(grounds.size()),
                   obst.data(), static_cast<int>(obstacles.size()), s.cellSize, s.cellHeight,
                   s.agentHeight, s.agentRadius, s.agentClimb, s.maxSlopeDegrees);
  if (err) {
    *error = err;
    // The text came from the module heap's _malloc, and *error has its own copy by now.
    std::free(err);
    return false;
  }
  // Bound indices 0-2 are the minimum corner and 3-5 the maximum.
  for (int i = 0; i < 3; ++i) {
    bmin[i] = static_cast<float>(js_nav_bound(i));
    bmax[i] = static_cast<float>(js_nav_bound(3 + i));
  }
  have_mesh = true;
  return true;
}

// Tries a small box around the point first and widens only when that finds nothing. Without a
// surface it returns 0 and leaves `out` untouched.
double NavigationSystem::Impl::Nearest(const float* p, float* out) const {
  if (!have_mesh) return 0;
  double ref = js_nav_nearest(p[0], p[1], p[2], 2.0f, 4.0f, 2.0f, out);
  if (ref != 0) return ref;
  // Far from the surface: search a box that covers all of it.
  float ext[3];
  // Each half extent reaches the farther bound plus a margin: for p 30 and bounds 0..10 it is 31,
  // so the box spans -1..61 and takes in the whole surface.
  for (int i = 0; i < 3; ++i)
    ext[i] = std::max(std::fabs(p[i] - bmin[i]), std::fabs(p[i] - bmax[i])) + 1.0f;
  return js_nav_nearest(p[0], p[1], p[2], ext[0], ext[1], ext[2], out);
}

// Puts an agent into the crowd at the surface point nearest its object, less baseOffset, and moves
// the object there. On failure placed_ stays false, so Step tries again.
bool NavigationSystem::Impl::Place(NavMeshAgent& a, Log& log) {
  const Vec3 at = a.transform().position() - Vec3{0, a.baseOffset, 0};
  const float p[3] = {at.x, at.y, at.z};
  float pt[3];
  const double ref = Nearest(p, pt);
  if (ref == 0) return false;
  const int idx = js_nav_add(pt[0], pt[1], pt[2], kCrowdRadius, std::max(a.acceleration, 0.0f),
                             kCollisionRange);
  if (idx < 0 || idx >= kCapacity) {
    log.Error("Navigation: more than " + std::to_string(kCapacity) + " agents; '" +
              a.gameObject().name() + "' stays off the surface");
    return false;
  }
  // The add call takes no polygon, so this one hands over the reference already found with the
  // point.
  js_nav_put(idx, ref, pt[0], pt[1], pt[2]);
  slots[static_cast<size_t>(idx)] = &a;
  // RemoveAgent leaves this flag as it was, and a reused slot must not make the new agent's
  // request look already sent.
  asked[static_cast<size_t>(idx)] = false;
  a.crowd_index_ = idx;
  a.placed_ = true;
  a.position_ = FromF(pt);
  a.velocity_ = {};
  WriteTransform(a, 0);
  return true;
}

// Sends the pending destination to the crowd, moved onto the surface first. Step calls it only
// while the slot is not marked as asked, so one request is not sent twice.
void NavigationSystem::Impl::Plan(NavMeshAgent& a) {
  const float dest[3] = {a.destination_.x, a.destination_.y, a.destination_.z};
  float end[3];
  const double end_ref = Nearest(dest, end);
  if (end_ref == 0) return;  // keep it pending
  a.destination_ = FromF(end);
  a.has_path_ = false;
  a.arrived_ = false;
  if (!js_nav_request(a.crowd_index_, end_ref, end[0], end[1], end[2])) {
    // No way to ask: stand still, with nothing left to walk.
    a.path_pending_ = false;
    a.has_path_ = false;
    a.arrived_ = false;
    a.remaining_ = 0;
    a.remaining_complete_ = true;
    return;
  }
  // Pending until the crowd has the path (usually at the end of this step). A path cut short by
  // the search limits the crowd plans on by itself.
  asked[Slot(a)] = true;
  a.path_cut_ = false;
  // A straight line stands in until the path is known. It is marked incomplete because the walk
  // may be longer, and braking waits for has_path_ anyway.
  a.remaining_ = (a.destination_ - a.position_).Length();
  a.remaining_complete_ = false;
}

// Ends the walk at `point`, or at a.position_ when it is null, and puts the crowd's agent on the
// same spot so that the two agree.
void NavigationSystem::Impl::Arrive(NavMeshAgent& a, const float* point) {
  float at[3] = {a.position_.x, a.position_.y, a.position_.z};
  double ref = 0;
  if (point) {
    ref = js_nav_nearest(point[0], point[1], point[2], 0.5f, 1.0f, 0.5f, at);
    // The failed search has already written over `at`, so the wanted point is put back before the
    // wider search below.
    if (ref == 0) std::copy(point, point + 3, at);
  }
  if (ref == 0) ref = Nearest(at, at);
  js_nav_put(a.crowd_index_, ref, at[0], at[1], at[2]);
  a.arrived_ = true;
  a.remaining_ = 0;
  a.remaining_complete_ = true;
  a.velocity_ = {};
  a.position_ = FromF(at);
}

// Measures what is left from `from` and ends the walk once that is within the stopping distance
// plus a small tolerance. Returns true only if it called Arrive; otherwise the caller still has to
// copy the crowd's position.
bool NavigationSystem::Impl::Settle(NavMeshAgent& a, const AgentState& st, const float* from) {
  const int n = st.ncorners;
  // A long path can have more corners than the four read. Unless the last one is flagged as the
  // end, the length covers only the near part and must not count as an arrival.
  const bool ends_here = n == 0 || (st.flags[n - 1] & kStraightEnd) != 0;
  const float d = n == 0 ? Dist(from, st.target) : PolylineLength(from, st.corners, n);
  a.remaining_ = d;
  a.remaining_complete_ = ends_here;
  const float stop = std::max(a.stoppingDistance, 0.0f);
  if (!ends_here || d > stop + kArriveEpsilon) return false;
  // Within the tolerance but still short of the stopping point: go the last bit, d - stop along
  // the corners, to end exactly on it.
  if (d > stop && n > 0) {
    float p[3];
    PointAlong(from, st.corners, n, d - stop, p);
    Arrive(a, p);
  } else if (stop == 0 && n == 0) {
    Arrive(a, st.target);
  } else {
    // Already inside the stopping distance, for example 1.5 left with a stop of 2: the agent stays
    // and is not pushed back out to 2.
    Arrive(a, nullptr);
  }
  return true;
}

// Searches the whole path to the target, where the corners give only its near part. Without a
// slot, a valid target or a polygon underfoot it falls back to the last known remaining_.
float NavigationSystem::Impl::FullRemaining(const NavMeshAgent& a) const {
  if (!Owns(a)) return a.remaining_;
  const AgentState st = ReadAgent(a.crowd_index_);
  if (st.target_state != kTargetValid || st.target_ref == 0) return a.remaining_;
  float at[3];
  // Only the polygon is needed here; the length is measured from st.pos itself.
  const double from = Nearest(st.pos, at);
  if (from == 0) return a.remaining_;
  return static_cast<float>(js_nav_path_length(from, st.pos[0], st.pos[1], st.pos[2], st.target_ref,
                                               st.target[0], st.target[1], st.target[2]));
}

void NavigationSystem::Impl::WriteTransform(NavMeshAgent& a, float dt) {
  WriteAgentTransform(a, dt);
}

// ---------------------------------------------------------------------------------------------

NavigationSystem::NavigationSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can only delete Impl where its full definition is visible.
NavigationSystem::~NavigationSystem() = default;

bool NavigationSystem::built() const {
  return impl_->built();
}
size_t NavigationSystem::agentCount() const {
  return impl_->agents.size();
}

// Returns the point unchanged when there is no surface to put it on.
Vec3 NavigationSystem::Project(const Vec3& p) const {
  const float in[3] = {p.x, p.y, p.z};
  float out[3];
  if (impl_->Nearest(in, out) == 0) return p;
  return FromF(out);
}

// Only marks the surface as outdated, so a scene that adds many grounds pays for one build at the
// next step. A ground added twice is kept once.
void NavigationSystem::AddGround(NavGround* g) {
  if (std::find(impl_->grounds.begin(), impl_->grounds.end(), g) != impl_->grounds.end()) return;
  impl_->grounds.push_back(g);
  impl_->dirty = true;
}

void NavigationSystem::RemoveGround(NavGround* g) {
  // std::erase returns how many it removed, so a ground that was not listed does not cause a
  // rebuild.
  if (std::erase(impl_->grounds, g)) impl_->dirty = true;
}

void NavigationSystem::AddObstacle(NavObstacle* o) {
  if (std::find(impl_->obstacles.begin(), impl_->obstacles.end(), o) != impl_->obstacles.end())
    return;
  impl_->obstacles.push_back(o);
  impl_->dirty = true;
}

void NavigationSystem::RemoveObstacle(NavObstacle* o) {
  if (std::erase(impl_->obstacles, o)) impl_->dirty = true;
}

void NavigationSystem::AddAgent(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (std::find(m.agents.begin(), m.agents.end(), a) != m.agents.end()) return;
  BeginAgentPeriod(*a);
  m.agents.push_back(a);
  // An outdated surface is about to be dropped, so the agent then waits for Rebuild, which places
  // everyone in the list.
  if (m.built() && !m.dirty) m.Place(*a, a->engine().log());
}

void NavigationSystem::RemoveAgent(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (!std::erase(m.agents, a)) return;
  // The crowd slot is given up while crowd_index_ still names it, before the agent's period is
  // ended.
  if (m.Owns(*a)) {
    js_nav_remove(a->crowd_index_);
    m.slots[static_cast<size_t>(a->crowd_index_)] = nullptr;
  }
  EndAgentPeriod(*a);
}

// Replaces surface and crowd, then places the agents again in registration order. Crowd slots do
// not survive it, and the cleared asked flags let requests that are still pending be sent to the
// new crowd.
bool NavigationSystem::Rebuild(Engine& engine) {
  Impl& m = *impl_;
  m.UnplaceAll();
  m.Drop();
  // Cleared before the build can fail, so a bad layout is not rebuilt every step; it is tried
  // again after a ground or obstacle changes or the scene unloads.
  m.dirty = false;
  if (m.grounds.empty()) return false;
  if (!js_nav_ready()) {
    if (!m.warned_missing)
      engine.log().Error("Navigation: the page has not loaded the navigation module");
    m.warned_missing = true;
    return false;
  }
  std::string error;
  if (!m.BuildMesh(settings, &error)) {
    engine.log().Error("Navigation: could not build the surface: " + error);
    m.Drop();
    return false;
  }
  if (!js_nav_crowd(kCapacity, kCrowdMaxRadius)) {
    engine.log().Error("Navigation: could not make a crowd for " + std::to_string(kCapacity) +
                       " agents");
    m.Drop();
    return false;
  }
  for (NavMeshAgent* a : m.agents) m.Place(*a, engine.log());
  return true;
}

// Releases the surface but keeps the component lists, which empty as the components are disabled.
// Being dirty, the next scene's surface is built when first needed.
void NavigationSystem::OnSceneUnload(Engine& /*engine*/) {
  Impl& m = *impl_;
  m.UnplaceAll();
  m.Drop();
  m.dirty = true;
}

// Runs in three parts: feed each agent's position, request and speed to the crowd, advance it
// once, then read the results back. The crowd moves all agents together, so every input must be in
// before the update.
void NavigationSystem::Step(Engine& engine, float scaled_dt) {
  Impl& m = *impl_;
  if (m.agents.empty()) return;
  if (m.dirty) Rebuild(engine);
  if (!m.built()) return;
  // A paused or negative step counts as 0: agents are still placed and planned for, but the crowd
  // does not move.
  const float dt = scaled_dt > 0 ? scaled_dt : 0.0f;

  // Before the crowd moves: place, follow outside moves, plan, and set this step's speed.
  for (NavMeshAgent* a : m.agents) {
    if (!a->placed_) {
      if (!m.Place(*a, engine.log())) continue;
    } else {
      const Vec3 now = a->transform().position();
      // The limit is squared, so it stands for 0.001 units: a shift of 0.002 gives 4e-6 and
      // counts, one of 0.0005 gives 2.5e-7 and does not.
      if ((now - a->written_).SqrLength() > 1e-6f) {
        // Game code moved the object: the agent goes there, and walks on from there.
        const bool walking = (a->has_path_ && !a->arrived_) || a->path_pending_;
        // A path asked for from the old place is of no use; clearing this lets Plan below send the
        // request again in this same step.
        m.asked[Impl::Slot(*a)] = false;
        const Vec3 at = now - Vec3{0, a->baseOffset, 0};
        const float p[3] = {at.x, at.y, at.z};
        float pt[3];
        const double ref = m.Nearest(p, pt);
        if (ref != 0) {
          js_nav_put(a->crowd_index_, ref, pt[0], pt[1], pt[2]);
          a->position_ = FromF(pt);
          // Marks the move as dealt with. If no surface point was found it stays unmarked, and the
          // next step tries again.
          a->written_ = now;
          if (walking) a->path_pending_ = true;
        }
      }
    }
    if (a->path_pending_ && !m.asked[Impl::Slot(*a)]) m.Plan(*a);
    const float speed = std::max(a->speed, 0.0f);
    const float accel = std::max(a->acceleration, 0.0f);
    const bool walking = (a->has_path_ && !a->arrived_) || a->path_pending_;
    if (!walking || speed <= 0) {
      // Standing, or speed 0: no speed at all this step, and no gliding on.
      js_nav_motion(a->crowd_index_, 0, accel);
      continue;
    }
    // Braking: never faster than what still stops at the stopping point.
    const float stop = std::max(a->stoppingDistance, 0.0f);
    float cap = speed;
    // With no acceleration there is no braking distance to work out, and while a path is pending
    // its length is unknown; both go at full speed.
    if (accel > 0 && a->has_path_) {
      // The partial length is never more than the real one, so the costly full search is left
      // until even that comes near the stop.
      if (!a->remaining_complete_ && nav::NearStop(a->remaining_, stop, speed, accel, dt)) {
        a->remaining_ = m.FullRemaining(*a);
        a->remaining_complete_ = true;
      }
      // By the rule v <= sqrt(2 a d), an acceleration of 8 with 1 unit left to the stopping point
      // allows a speed of 4.
      if (a->remaining_complete_) cap = nav::BrakingCap(speed, accel, a->remaining_, stop);
    }
    js_nav_motion(a->crowd_index_, cap, accel);
  }

  if (dt > 0) js_nav_update(dt);

  // After: paths found, arrivals, what is left to walk, and the objects.
  for (NavMeshAgent* a : m.agents) {
    if (!a->placed_) continue;
    const AgentState st = ReadAgent(a->crowd_index_);
    if (a->path_pending_ && m.asked[Impl::Slot(*a)]) {
      // The path is ready, and the walking test below sees it in the same pass. States other than
      // valid, failed or none leave the request pending.
      if (st.target_state == kTargetValid) {
        m.asked[Impl::Slot(*a)] = false;
        a->path_pending_ = false;
        a->has_path_ = true;
      } else if (st.target_state == kTargetFailed || st.target_state == kTargetNone) {
        m.asked[Impl::Slot(*a)] = false;
        // No way from here: stand still, with nothing left to walk.
        a->path_pending_ = false;
        a->has_path_ = false;
        a->remaining_ = 0;
        a->remaining_complete_ = true;
      }
    }
    const bool walking = a->has_path_ && !a->arrived_;
    if (walking && dt > 0) {
      // position_ still holds the place before the crowd moved, which is needed to tell how far
      // this step went.
      float old[3] = {a->position_.x, a->position_.y, a->position_.z};
      bool done = false;
      if (st.target_state == kTargetValid) {
        // The corners the crowd steered by this step, found from where the agent stood before
        // it: the step that reaches or passes the stopping point stops exactly on it.
        const int n = st.ncorners;
        const float stop = std::max(a->stoppingDistance, 0.0f);
        if (n > 0 && (st.flags[n - 1] & kStraightEnd)) {
          // For example, with 1.0 to go and a stop of 0.2, the stopping point lies 0.8 along. A
          // step that moved 0.9 has passed it, and the agent is put back at 0.8.
          const float before = PolylineLength(old, st.corners, n);
          const float moved = Dist(old, st.pos);
          if (nav::ReachesStop(before, moved, stop)) {
            float p[3];
            PointAlong(old, st.corners, n, before - stop, p);
            m.Arrive(*a, p);
            done = true;
          }
        }
        // The step did not pass the stopping point, so measure again from the new position; this
        // also refreshes remaining_ for the next step's braking.
        if (!done) done = m.Settle(*a, st, st.pos);
      } else if (st.target_state == kTargetNone) {
        // The crowd dropped the target (its polygon went away): plan again.
        a->path_pending_ = true;
        a->has_path_ = false;
        a->remaining_complete_ = true;
      }
      // After an arrival position_ and velocity_ are already final, and copying the crowd's state
      // read earlier would bring the overshoot back.
      if (!done) {
        a->position_ = FromF(st.pos);
        a->velocity_ = FromF(st.vel);
      }
    } else {
      a->position_ = FromF(st.pos);
      // An agent waiting for a path may still be moving, so it reports the crowd's velocity; a
      // standing one, or any with a path in a step of 0, reports none.
      a->velocity_ = a->path_pending_ ? FromF(st.vel) : Vec3{};
    }
    m.WriteTransform(*a, dt);
  }
}

// ---------------------------------------------------------------------------------------------

void NavGround::OnEnable() {
  engine().System<NavigationSystem>().AddGround(this);
}
void NavGround::OnDisable() {
  // GetSystem may give null, and then there is no list left to leave.
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveGround(this);
}

void NavObstacle::OnEnable() {
  engine().System<NavigationSystem>().AddObstacle(this);
}
void NavObstacle::OnDisable() {
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveObstacle(this);
}

void NavMeshAgent::OnEnable() {
  engine().System<NavigationSystem>().AddAgent(this);
}
void NavMeshAgent::OnDisable() {
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveAgent(this);
}

// Records the request; Step sends it to the crowd. Returns false when there is no surface, but the
// raw target stays pending and Plan moves it onto the surface once one exists.
bool NavMeshAgent::SetDestination(const Vec3& target) {
  NavigationSystem& sys = engine().System<NavigationSystem>();
  NavigationSystem::Impl& m = *sys.impl_;
  // Builds right away when nothing is built yet, so a destination set before the first step is
  // already projected. After a failed build dirty is false, so repeated calls do not try again.
  if (!m.built() && m.dirty && !m.grounds.empty()) sys.Rebuild(engine());
  path_pending_ = true;
  // A fresh request: the next step asks the crowd for it.
  if (m.Owns(*this)) m.asked[NavigationSystem::Impl::Slot(*this)] = false;
  if (!m.built()) {
    destination_ = target;
    return false;
  }
  destination_ = sys.Project(target);
  return true;
}

// A straight line while the path is pending, 0 with no path or after arrival, and otherwise the
// path length. When only part of that is known, each call runs a full path search.
float NavMeshAgent::remainingDistance() const {
  if (path_pending_) {
    const Vec3 at = placed_ ? position_ : transform().position() - Vec3{0, baseOffset, 0};
    return (destination_ - at).Length();
  }
  if (!has_path_ || arrived_) return 0;
  if (remaining_complete_) return remaining_;
  if (auto* s = engine().GetSystem<NavigationSystem>()) return s->impl_->FullRemaining(*this);
  return remaining_;
}

// Drops any walk and moves the agent at once. `position` is the point on the ground; the object
// itself sits baseOffset above it.
void NavMeshAgent::Warp(const Vec3& position) {
  path_pending_ = false;
  has_path_ = false;
  arrived_ = false;
  remaining_ = 0;
  remaining_complete_ = true;
  velocity_ = {};
  auto* s = engine().GetSystem<NavigationSystem>();
  if (s && s->impl_->Owns(*this)) {
    NavigationSystem::Impl& m = *s->impl_;
    m.asked[NavigationSystem::Impl::Slot(*this)] = false;
    const float p[3] = {position.x, position.y, position.z};
    float pt[3];
    const double ref = m.Nearest(p, pt);
    if (ref != 0) {
      js_nav_put(crowd_index_, ref, pt[0], pt[1], pt[2]);
      position_ = FromF(pt);
    } else {
      // With no surface point to go to, the agent keeps its old position and only the crowd's
      // target is dropped.
      js_nav_reset_move(crowd_index_);
    }
    m.WriteTransform(*this, 0);
  } else {
    // Not in the crowd, so the point is taken as given; Place moves it onto the surface when the
    // agent joins.
    position_ = position;
    transform().set_position(position + Vec3{0, baseOffset, 0});
  }
}

}  // namespace engine
