// Navigation at run time: Detour plans the paths and DetourCrowd moves the agents along them,
// over the mesh that navigation_build.cpp makes with Recast.
//
// How the crowd is used:
// - Paths are planned here with dtNavMeshQuery::findPath during the step after a request and
//   loaded straight into the agent's corridor, so a request never waits in the crowd's
//   asynchronous path queue (pathPending lasts exactly until the next step).
// - Agents never interact: separation and obstacle avoidance are off, and every crowd agent has
//   a height of 0, which makes dtCrowd's neighbour query (it skips agents whose vertical
//   distance is >= the mean of both heights) find no neighbours at all, so the collision
//   resolution pass has nothing to push. The crowd radius is tiny as well.
// - Arrival is handled here: the agent brakes (v <= sqrt(2 a d)) towards its stopping point,
//   and the step that reaches or passes that point puts it exactly there, clears the crowd's
//   move target and zeroes its velocity, so it never glides on or overshoots.
#include "platform/navigation.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/navigation_agent.h"
#include "platform/navigation_impl.h"

namespace engine {

namespace {

using nav::kWalkFlag;

constexpr int kMaxAgents = 512;  // the crowd grows in powers of two up to this
constexpr int kFirstCapacity = 16;
// Polygons in a planned path: dtCrowd's corridors hold 256 and take fewer than that.
constexpr int kMaxPath = 255;
constexpr int kQueryNodes = 4096;        // A* node pool of the planning query
constexpr int kStepCorners = 4;          // corners looked at per agent and step
constexpr float kReplanAhead = 3.0f;     // a path cut short is planned on this far from its end
constexpr float kCrowdRadius = 0.005f;   // agents do not collide; keeps the crowd's slow-down tiny
constexpr float kCrowdMaxRadius = 1.0f;  // sets the proximity grid cell (3 m) in dtCrowd::init
// The crowd's wall list and neighbour search: neither steers (no avoidance, no separation),
// so a small range only saves work.
constexpr float kCollisionRange = 0.25f;

void ToF(const Vec3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vec3 FromF(const float* f) {
  return {f[0], f[1], f[2]};
}

using nav::kArriveEpsilon;
using nav::PointAlong;
using nav::PolylineLength;

}  // namespace

// ---------------------------------------------------------------------------------------------

bool NavigationSystem::Impl::Nearest(const float* p, dtPolyRef* ref, float* out) const {
  *ref = 0;
  if (!query) return false;
  const float near_ext[3] = {2.0f, 4.0f, 2.0f};
  query->findNearestPoly(p, near_ext, &filter, ref, out);
  if (*ref) return true;
  // Far from the surface: search a box that covers all of it.
  float ext[3];
  for (int i = 0; i < 3; ++i)
    ext[i] = std::max(std::fabs(p[i] - bmin[i]), std::fabs(p[i] - bmax[i])) + 1.0f;
  query->findNearestPoly(p, ext, &filter, ref, out);
  return *ref != 0;
}

dtCrowd* NavigationSystem::Impl::MakeCrowd(int cap) {
  dtCrowd* c = dtAllocCrowd();
  if (!c) return nullptr;
  if (!c->init(cap, kCrowdMaxRadius, mesh)) {
    dtFreeCrowd(c);
    return nullptr;
  }
  return c;
}

// Grows the crowd (a new one with twice the room, the agents carried over as they are).
bool NavigationSystem::Impl::EnsureCapacity(int needed, Log& log) {
  if (crowd && needed <= capacity) return true;
  int cap = std::max(capacity, kFirstCapacity);
  while (cap < needed) cap *= 2;
  cap = std::min(cap, kMaxAgents);
  if (needed > cap) return false;
  dtCrowd* next = MakeCrowd(cap);
  if (!next) {
    log.Error("Navigation: could not make a crowd for " + std::to_string(cap) + " agents");
    return false;
  }
  if (crowd) {
    for (NavMeshAgent* a : agents) {
      if (!a->placed_) continue;
      const dtCrowdAgent* old = crowd->getAgent(a->crowd_index_);
      const int idx = next->addAgent(old->npos, &old->params);
      dtCrowdAgent* ag = next->getEditableAgent(idx);
      ag->state = old->state;
      ag->corridor.reset(old->corridor.getFirstPoly(), old->npos);
      ag->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(),
                               old->corridor.getPathCount());
      dtVcopy(ag->npos, old->npos);
      dtVcopy(ag->vel, old->vel);
      dtVcopy(ag->dvel, old->dvel);
      dtVcopy(ag->nvel, old->nvel);
      ag->desiredSpeed = old->desiredSpeed;
      ag->partial = old->partial;
      ag->topologyOptTime = old->topologyOptTime;
      ag->targetState = old->targetState;
      ag->targetRef = old->targetRef;
      dtVcopy(ag->targetPos, old->targetPos);
      ag->targetReplan = old->targetReplan;
      ag->targetReplanTime = old->targetReplanTime;
      ag->targetPathqRef = DT_PATHQ_INVALID;
      if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
          ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
      a->crowd_index_ = idx;
    }
    dtFreeCrowd(crowd);
  }
  crowd = next;
  capacity = cap;
  return true;
}

dtCrowdAgentParams NavigationSystem::Impl::Params(const NavMeshAgent& a) const {
  dtCrowdAgentParams p{};
  p.radius = kCrowdRadius;
  // A height of 0 keeps every other agent out of this one's neighbour list (see the top).
  p.height = 0.0f;
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = 0.0f;  // set every step
  p.collisionQueryRange = kCollisionRange;
  p.pathOptimizationRange = 1.0f;
  p.separationWeight = 0.0f;
  p.updateFlags = 0;  // no separation, no avoidance, no path shortcuts: follow the planned path
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = nullptr;
  return p;
}

bool NavigationSystem::Impl::Place(NavMeshAgent& a, Log& log) {
  int placed = 0;
  for (NavMeshAgent* o : agents) placed += o->placed_ ? 1 : 0;
  if (!EnsureCapacity(placed + 1, log)) return false;
  const Vec3 at = a.transform().position() - Vec3{0, a.baseOffset, 0};
  float p[3], pt[3];
  ToF(at, p);
  dtPolyRef ref = 0;
  if (!Nearest(p, &ref, pt)) return false;
  dtCrowdAgentParams params = Params(a);
  params.userData = &a;
  const int idx = crowd->addAgent(pt, &params);
  if (idx < 0) return false;
  dtCrowdAgent* ag = crowd->getEditableAgent(idx);
  // addAgent searches with its own small box; put the agent on the point found above.
  ag->corridor.reset(ref, pt);
  dtVcopy(ag->npos, pt);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  a.crowd_index_ = idx;
  a.placed_ = true;
  a.position_ = FromF(pt);
  a.velocity_ = {};
  WriteTransform(a, 0);
  return true;
}

void NavigationSystem::Impl::Plan(NavMeshAgent& a) {
  dtCrowdAgent* ag = crowd->getEditableAgent(a.crowd_index_);
  float dest[3], end[3];
  ToF(a.destination_, dest);
  dtPolyRef end_ref = 0;
  if (!Nearest(dest, &end_ref, end)) return;  // keep it pending
  a.destination_ = FromF(end);
  a.path_pending_ = false;

  const dtPolyRef start_ref = ag->corridor.getFirstPoly();
  dtPolyRef path[kMaxPath];
  int npath = 0;
  dtStatus status = 0;
  if (start_ref)
    status = query->findPath(start_ref, end_ref, ag->npos, end, &filter, path, &npath, kMaxPath);
  if (npath <= 0) {
    // No way from here: stand still, with nothing left to walk.
    crowd->resetMoveTarget(a.crowd_index_);
    a.has_path_ = false;
    a.arrived_ = false;
    a.path_cut_ = false;
    a.remaining_ = 0;
    a.remaining_complete_ = true;
    return;
  }
  float target[3];
  dtVcopy(target, end);
  const bool partial = path[npath - 1] != end_ref;
  // A partial path ends as near the goal as the surface allows.
  if (partial) query->closestPointOnPoly(path[npath - 1], end, target, nullptr);
  ag->corridor.reset(start_ref, ag->npos);
  ag->corridor.setCorridor(target, path, npath);
  // The crowd's target is the end of this path, so that it never plans again by itself (its
  // own replanning would also fail an assertion on paths of 256 polygons). A path cut short
  // by the search limits, not by the goal being out of reach, is planned on near its end.
  a.path_cut_ = partial && (dtStatusDetail(status, DT_BUFFER_TOO_SMALL) ||
                            dtStatusDetail(status, DT_OUT_OF_NODES));
  ag->targetRef = path[npath - 1];
  dtVcopy(ag->targetPos, target);
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->partial = partial;
  a.has_path_ = true;
  a.arrived_ = false;
  Measure(a, ag);
}

void NavigationSystem::Impl::Arrive(NavMeshAgent& a, dtCrowdAgent* ag, const float* point) {
  if (point) {
    const float ext[3] = {0.5f, 1.0f, 0.5f};
    dtPolyRef ref = 0;
    float pt[3];
    query->findNearestPoly(point, ext, &filter, &ref, pt);
    if (ref) {
      ag->corridor.reset(ref, pt);
      dtVcopy(ag->npos, pt);
    }
  } else {
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
  }
  crowd->resetMoveTarget(a.crowd_index_);
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  ag->desiredSpeed = 0;
  ag->ncorners = 0;
  a.arrived_ = true;
  a.remaining_ = 0;
  a.remaining_complete_ = true;
  a.velocity_ = {};
  a.position_ = FromF(ag->npos);
}

bool NavigationSystem::Impl::Measure(NavMeshAgent& a, dtCrowdAgent* ag) {
  float corners[kStepCorners * 3];
  unsigned char flags[kStepCorners];
  dtPolyRef polys[kStepCorners];
  const int n = ag->corridor.findCorners(corners, flags, polys, kStepCorners, query, &filter);
  return Settle(a, ag, corners, flags, n);
}

bool NavigationSystem::Impl::Settle(NavMeshAgent& a, dtCrowdAgent* ag, const float* corners,
                                    const unsigned char* flags, int n) {
  // No corner left: the end is closer than the corridor's pruning distance (1 cm).
  const bool ends_here = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
  const float d =
      n == 0 ? dtVdist(ag->npos, ag->corridor.getTarget()) : PolylineLength(ag->npos, corners, n);
  const bool cut = a.path_cut_;
  a.remaining_ = d;
  a.remaining_complete_ = ends_here && !cut;
  if (cut) {
    // Nearing the end of the piece: plan on from here, before it has to slow down.
    if (ends_here && d < kReplanAhead) a.path_pending_ = true;
    return false;
  }
  const float stop = std::max(a.stoppingDistance, 0.0f);
  if (!ends_here || d > stop + kArriveEpsilon) return false;
  if (d > stop && n > 0) {
    float p[3];
    PointAlong(ag->npos, corners, n, d - stop, p);
    Arrive(a, ag, p);
  } else if (stop == 0 && n == 0) {
    float p[3];
    dtVcopy(p, ag->corridor.getTarget());
    Arrive(a, ag, p);
  } else {
    Arrive(a, ag, nullptr);
  }
  return true;
}

float NavigationSystem::Impl::FullRemaining(const NavMeshAgent& a) const {
  if (!Owns(a)) return a.remaining_;
  dtCrowdAgent* ag = crowd->getEditableAgent(a.crowd_index_);
  float corners[kMaxPath * 3];
  unsigned char flags[kMaxPath];
  dtPolyRef polys[kMaxPath];
  const int n = ag->corridor.findCorners(corners, flags, polys, kMaxPath, query, &filter);
  if (n == 0) return dtVdist(ag->npos, ag->corridor.getTarget());
  return PolylineLength(ag->npos, corners, n);
}

void NavigationSystem::Impl::WriteTransform(NavMeshAgent& a, float dt) {
  WriteAgentTransform(a, dt);
}

// ---------------------------------------------------------------------------------------------

NavigationSystem::NavigationSystem() : impl_(std::make_unique<Impl>()) {}
NavigationSystem::~NavigationSystem() = default;

bool NavigationSystem::built() const {
  return impl_->built();
}
size_t NavigationSystem::agentCount() const {
  return impl_->agents.size();
}
size_t NavigationSystem::steppedCount() const {
  return impl_->stepped;
}

Vec3 NavigationSystem::Project(const Vec3& p) const {
  float in[3], out[3];
  ToF(p, in);
  dtPolyRef ref = 0;
  if (!impl_->Nearest(in, &ref, out)) return p;
  return FromF(out);
}

void NavigationSystem::AddGround(NavGround* g) {
  if (std::find(impl_->grounds.begin(), impl_->grounds.end(), g) != impl_->grounds.end()) return;
  impl_->grounds.push_back(g);
  impl_->dirty = true;
}

void NavigationSystem::RemoveGround(NavGround* g) {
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
  if (m.agents.size() >= static_cast<size_t>(kMaxAgents)) {
    a->engine().log().Error("Navigation: more than " + std::to_string(kMaxAgents) + " agents; '" +
                            a->gameObject().name() + "' stays off the surface");
    return;
  }
  m.agents.push_back(a);
  if (m.built() && !m.dirty) m.Place(*a, a->engine().log());
}

void NavigationSystem::RemoveAgent(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (!std::erase(m.agents, a)) return;
  if (m.Owns(*a)) m.crowd->removeAgent(a->crowd_index_);
  EndAgentPeriod(*a);
}

bool NavigationSystem::Rebuild(Engine& engine) {
  Impl& m = *impl_;
  m.UnplaceAll();
  m.Drop();
  m.dirty = false;
  if (m.grounds.empty()) return false;
  std::string error;
  if (!m.BuildMesh(settings, &error)) {
    engine.log().Error("Navigation: could not build the surface: " + error);
    m.Drop();
    return false;
  }
  m.query = dtAllocNavMeshQuery();
  if (!m.query || dtStatusFailed(m.query->init(m.mesh, kQueryNodes))) {
    engine.log().Error("Navigation: could not make a query for the surface");
    m.Drop();
    return false;
  }
  m.filter.setIncludeFlags(kWalkFlag);
  m.filter.setExcludeFlags(0);
  if (!m.EnsureCapacity(static_cast<int>(m.agents.size()), engine.log())) {
    m.Drop();
    return false;
  }
  for (NavMeshAgent* a : m.agents) m.Place(*a, engine.log());
  return true;
}

void NavigationSystem::OnSceneUnload(Engine& /*engine*/) {
  Impl& m = *impl_;
  m.UnplaceAll();
  m.Drop();
  m.dirty = true;
}

void NavigationSystem::Step(Engine& engine, float scaled_dt) {
  Impl& m = *impl_;
  if (m.agents.empty()) return;
  if (m.dirty) Rebuild(engine);
  if (!m.built()) return;
  const float dt = scaled_dt > 0 ? scaled_dt : 0.0f;

  // Before the crowd moves: place, follow outside moves, plan, and set this step's speed.
  for (NavMeshAgent* a : m.agents) {
    if (!a->placed_) {
      a->settled_ = false;
      if (!m.Place(*a, engine.log())) continue;
    } else {
      const Vec3 now = a->transform().position();
      if ((now - a->written_).SqrLength() > 1e-6f) {
        // Game code moved the object: the agent goes there, and walks on from there.
        a->settled_ = false;
        const bool walking = a->has_path_ && !a->arrived_;
        dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowd_index_);
        float p[3], pt[3];
        ToF(now - Vec3{0, a->baseOffset, 0}, p);
        dtPolyRef ref = 0;
        if (m.Nearest(p, &ref, pt)) {
          ag->corridor.reset(ref, pt);
          dtVcopy(ag->npos, pt);
          ag->boundary.reset();
          m.crowd->resetMoveTarget(a->crowd_index_);
          dtVset(ag->vel, 0, 0, 0);
          a->position_ = FromF(pt);
          if (walking) a->path_pending_ = true;
        }
      }
    }
    if (a->path_pending_) {
      a->settled_ = false;
      m.Plan(*a);
    }
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowd_index_);
    const float speed = std::max(a->speed, 0.0f);
    const float accel = std::max(a->acceleration, 0.0f);
    ag->params.maxAcceleration = accel;
    ag->targetReplanTime = 0;  // the crowd never replans by itself (see Plan)
    const bool walking =
        a->has_path_ && !a->arrived_ && ag->targetState != DT_CROWDAGENT_TARGET_NONE;
    if (!walking || speed <= 0) {
      // Standing, or speed 0: no speed at all this step, and no gliding on.
      ag->params.maxSpeed = 0;
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->dvel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
      continue;
    }
    a->settled_ = false;
    // Braking: never faster than what still stops at the stopping point.
    const float stop = std::max(a->stoppingDistance, 0.0f);
    float cap = speed;
    if (accel > 0) {
      if (!a->remaining_complete_ && nav::NearStop(a->remaining_, stop, speed, accel, dt)) {
        a->remaining_ = m.FullRemaining(*a);
        a->remaining_complete_ = true;
      }
      if (a->remaining_complete_) cap = nav::BrakingCap(speed, accel, a->remaining_, stop);
    }
    ag->params.maxSpeed = cap;
  }

  // The crowd's step, for the agents that may move: a settled one would come out of it as it
  // went in. Where it was before this step tells whether it has settled now.
  m.step_from.resize(m.agents.size() * 3);
  for (size_t i = 0; i < m.agents.size(); ++i) {
    NavMeshAgent* a = m.agents[i];
    if (a->placed_) dtVcopy(&m.step_from[i * 3], m.crowd->getAgent(a->crowd_index_)->npos);
  }
  m.stepped = 0;
  if (dt > 0) {
    if (!stepThroughCrowd && m.PlainStates()) {
      for (NavMeshAgent* a : m.agents) {
        if (!a->placed_ || a->settled_) continue;
        m.StepAgent(m.crowd->getEditableAgent(a->crowd_index_), dt);
        ++m.stepped;
      }
    } else {
      for (NavMeshAgent* a : m.agents) {
        a->settled_ = false;
        m.stepped += a->placed_ ? 1 : 0;
      }
      m.crowd->update(dt, nullptr);
    }
  }

  // After: arrivals, what is left to walk, and the objects.
  for (size_t i = 0; i < m.agents.size(); ++i) {
    NavMeshAgent* a = m.agents[i];
    if (!a->placed_ || a->settled_) continue;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowd_index_);
    const bool walking = a->has_path_ && !a->arrived_;
    const bool arrived_before = a->arrived_;
    if (walking && dt > 0) {
      float old[3];
      ToF(a->position_, old);
      bool done = false;
      if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        // The corners the crowd steered by this step, found from where the agent stood before
        // it: the remaining distance is measured over them from the new position (exact but
        // on the step that rounds a corner, where it reads up to a step long).
        const int n = ag->ncorners;
        const float stop = std::max(a->stoppingDistance, 0.0f);
        if (n > 0 && (ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END) && !a->path_cut_) {
          const float before = PolylineLength(old, ag->cornerVerts, n);
          const float moved = dtVdist(old, ag->npos);
          if (nav::ReachesStop(before, moved, stop)) {
            // Reached or passed the stopping point this step: stop exactly on it.
            float p[3];
            PointAlong(old, ag->cornerVerts, n, before - stop, p);
            m.Arrive(*a, ag, p);
            done = true;
          }
        }
        if (!done) done = m.Settle(*a, ag, ag->cornerVerts, ag->cornerFlags, n);
      } else if (ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
        // The crowd dropped the target (its polygon went away): plan again.
        a->path_pending_ = true;
      }
      if (!done) {
        a->position_ = FromF(ag->npos);
        a->velocity_ = FromF(ag->vel);
      }
    } else {
      a->position_ = FromF(ag->npos);
      a->velocity_ = {};
    }
    m.WriteTransform(*a, dt);
    // Settled: standing, and this step changed nothing the next one would start from.
    if (dt > 0 && !stepThroughCrowd && ag->params.maxSpeed == 0 && !a->path_pending_ &&
        a->arrived_ == arrived_before && ag->vel[0] == 0 && ag->vel[1] == 0 && ag->vel[2] == 0 &&
        std::memcmp(&m.step_from[i * 3], ag->npos, sizeof(float) * 3) == 0)
      a->settled_ = true;
  }
}

bool NavigationSystem::Impl::PlainStates() const {
  for (const NavMeshAgent* a : agents) {
    if (!a->placed_) continue;
    const dtCrowdAgent* ag = crowd->getAgent(a->crowd_index_);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
        ag->targetState != DT_CROWDAGENT_TARGET_VALID)
      return false;
  }
  return true;
}

// dtCrowd::update's passes for one agent, in its order and with its arithmetic: path validity
// (only its clock: the mesh is the one the path was planned on), corners, straight steering with
// the slow-down near the end, velocity as desired, the acceleration limit, the collision pass
// (no neighbours: a zero push) and the move along the surface.
void NavigationSystem::Impl::StepAgent(dtCrowdAgent* ag, float dt) {
  dtNavMeshQuery* q = const_cast<dtNavMeshQuery*>(crowd->getNavMeshQuery());
  const dtQueryFilter* f = crowd->getFilter(ag->params.queryFilterType);
  ag->targetReplanTime += dt;
  const bool has_target = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  if (has_target) {
    ag->ncorners = ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys,
                                            DT_CROWDAGENT_MAX_CORNERS, q, f);
    float dvel[3] = {0, 0, 0};
    if (ag->ncorners) {
      dtVsub(dvel, &ag->cornerVerts[0], ag->npos);
      dvel[1] = 0;
      dtVnormalize(dvel);
    }
    const float slow_down = ag->params.radius * 2;
    float to_goal = slow_down;
    if (ag->ncorners && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
      to_goal = dtMin(dtVdist2D(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]), slow_down);
    const float speed_scale = to_goal / slow_down;
    ag->desiredSpeed = ag->params.maxSpeed;
    dtVscale(dvel, dvel, ag->desiredSpeed * speed_scale);
    dtVcopy(ag->dvel, dvel);
  }
  dtVcopy(ag->nvel, ag->dvel);
  const float max_delta = ag->params.maxAcceleration * dt;
  float dv[3];
  dtVsub(dv, ag->nvel, ag->vel);
  const float ds = dtVlen(dv);
  if (ds > max_delta) dtVscale(dv, dv, max_delta / ds);
  dtVadd(ag->vel, ag->vel, dv);
  if (dtVlen(ag->vel) > 0.0001f)
    dtVmad(ag->npos, ag->npos, ag->vel, dt);
  else
    dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->disp, 0, 0, 0);
  for (int iter = 0; iter < 4; ++iter) dtVadd(ag->npos, ag->npos, ag->disp);
  ag->corridor.movePosition(ag->npos, q, f);
  dtVcopy(ag->npos, ag->corridor.getPos());
  if (!has_target) {
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->partial = false;
  }
}

// ---------------------------------------------------------------------------------------------

void NavGround::OnEnable() {
  engine().System<NavigationSystem>().AddGround(this);
}
void NavGround::OnDisable() {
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

bool NavMeshAgent::SetDestination(const Vec3& target) {
  NavigationSystem& sys = engine().System<NavigationSystem>();
  NavigationSystem::Impl& m = *sys.impl_;
  // The first request of a scene builds the surface at once, to project onto it. A surface
  // that is only out of date is rebuilt by the next step, which projects and plans again.
  if (!m.built() && m.dirty && !m.grounds.empty()) sys.Rebuild(engine());
  path_pending_ = true;
  if (!m.built()) {
    // No surface at all: keep the request until there is one.
    destination_ = target;
    return false;
  }
  destination_ = sys.Project(target);
  return true;
}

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

void NavMeshAgent::Warp(const Vec3& position) {
  path_pending_ = false;
  settled_ = false;
  has_path_ = false;
  arrived_ = false;
  remaining_ = 0;
  remaining_complete_ = true;
  velocity_ = {};
  auto* s = engine().GetSystem<NavigationSystem>();
  if (s && s->impl_->Owns(*this)) {
    NavigationSystem::Impl& m = *s->impl_;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(crowd_index_);
    float p[3], pt[3];
    ToF(position, p);
    dtPolyRef ref = 0;
    if (m.Nearest(p, &ref, pt)) {
      ag->corridor.reset(ref, pt);
      dtVcopy(ag->npos, pt);
      ag->boundary.reset();
    }
    m.crowd->resetMoveTarget(crowd_index_);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    position_ = FromF(ag->npos);
    m.WriteTransform(*this, 0);
  } else {
    // Not on a surface yet: the agent is placed from here when it is.
    position_ = position;
    transform().set_position(position + Vec3{0, baseOffset, 0});
  }
}

}  // namespace engine
