/*
 * Carries an agent's surface position and velocity into its object, and resets its walking state
 * when it joins the system, loses its crowd place or leaves. The resets treat a pending request
 * differently: joining keeps it, losing the place turns an unfinished walk into one, and leaving
 * drops it. Each also clears settled_, so a later step looks at the agent again.
 */
#include "platform/navigation_agent.h"

#include <cstring>

#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/object.h"

namespace engine {

std::optional<float> nav::TurnTowardsMotion(float yaw, float vx, float vz, float max_turn) {
  if (vx * vx + vz * vz < 1e-8f) return std::nullopt;
  const float want = std::atan2(vx, vz) / kDegToRad;
  const float delta = DeltaAngle(yaw, want);
  if (std::fabs(delta) < 1e-3f) return std::nullopt;
  // With yaw 10, motion along +x (want 90) and max_turn 6, delta is 80 and the result 16.
  const float turn = std::fabs(delta) <= max_turn ? delta : std::copysign(max_turn, delta);
  return yaw + turn;
}

void NavigationSystem::WriteAgentTransform(NavMeshAgent& a, float dt) {
  Transform& t = a.transform();
  t.set_position(a.position_ + Vec3{0, a.baseOffset, 0});
  a.written_ = t.position();
  // Turn the yaw towards the motion at angularSpeed degrees per second.
  // A standing agent (most of them, most frames) costs no angle conversions.
  const Vec3& v = a.velocity_;
  if (dt <= 0 || v.x * v.x + v.z * v.z < 1e-8f) return;
  const Quat r = t.rotation();
  // Compared bit for bit, so a rotation changed elsewhere or by the turn below has its angles
  // worked out afresh.
  if (!a.euler_known_ || std::memcmp(&r, &a.euler_of_, sizeof r) != 0) {
    a.euler_of_ = r;
    a.euler_ = r.ToEuler();
    a.euler_known_ = true;
  }
  const Vec3 e = a.euler_;
  if (const auto yaw = nav::TurnTowardsMotion(e.y, a.velocity_.x, a.velocity_.z,
                                              std::max(a.angularSpeed, 0.0f) * dt))
    t.set_eulerAngles({e.x, *yaw, e.z});
}

void NavigationSystem::BeginAgentPeriod(NavMeshAgent& a) {
  a.settled_ = false;
  a.crowd_index_ = -1;
  a.placed_ = false;
  a.has_path_ = false;
  a.arrived_ = false;
  a.remaining_ = 0;
  // With no path, zero is the full distance, not a lower bound.
  a.remaining_complete_ = true;
  a.velocity_ = {};
  a.position_ = a.transform().position() - Vec3{0, a.baseOffset, 0};
}

void NavigationSystem::UnplaceAgent(NavMeshAgent& a) {
  a.settled_ = false;
  // Must run before placed_ is cleared, which this test reads; an arrived agent is not sent
  // walking again.
  if (a.placed_ && a.has_path_ && !a.arrived_) a.path_pending_ = true;
  a.placed_ = false;
  a.crowd_index_ = -1;
  a.velocity_ = {};
}

void NavigationSystem::EndAgentPeriod(NavMeshAgent& a) {
  a.settled_ = false;
  a.crowd_index_ = -1;
  a.placed_ = false;
  a.path_pending_ = false;
  a.has_path_ = false;
  a.arrived_ = false;
  a.remaining_ = 0;
  a.velocity_ = {};
}

}  // namespace engine
