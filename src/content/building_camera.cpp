// Camera rigs that follow construction from building to building.
#include "content/building_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "construction/build_manager.h"
#include "platform/render.h"

namespace content {

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The box around everything drawn under `root`: walls, roof, table, builder, hidden parts too,
// so that the framing does not change as parts appear.
void Bounds(const engine::Transform& root, engine::Vec3& lo, engine::Vec3& hi) {
  for (const engine::Transform* child : root.children()) {
    if (child->gameObject().GetComponent<engine::MeshRenderer>()) {
      const engine::Vec3 p = child->position();
      const engine::Vec3 s = child->lossyScale() * 0.5f;
      lo = {std::min(lo.x, p.x - std::abs(s.x)), std::min(lo.y, p.y - std::abs(s.y)),
            std::min(lo.z, p.z - std::abs(s.z))};
      hi = {std::max(hi.x, p.x + std::abs(s.x)), std::max(hi.y, p.y + std::abs(s.y)),
            std::max(hi.z, p.z + std::abs(s.z))};
    }
    Bounds(*child, lo, hi);
  }
}

}  // namespace

engine::Vec3 LookAt(engine::Vec3 eye, engine::Vec3 target) {
  const engine::Vec3 d = target - eye;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return {std::atan2(-d.y, flat) * kRadToDeg, std::atan2(d.x, d.z) * kRadToDeg, 0};
}

BuildingCamera::Aim BuildingCamera::SiteAndBuilding(engine::Vec3 pit, engine::Vec3 lo,
                                                    engine::Vec3 hi) {
  // Up the street from behind the pit: the pit fills the lower part of a portrait screen with
  // digger men big enough to read, the building stands above it, clear of the top bar. The
  // farther the building, the farther back and the more up the street the rig looks.
  const engine::Vec3 centre = (lo + hi) * 0.5f;
  const float dx = centre.x - pit.x, dz = centre.z - pit.z;
  const float d = std::max(10.0f, std::sqrt(dx * dx + dz * dz));
  // Turned a little towards the building, mostly along the street.
  const float yaw = 0.55f * std::atan2(dx, dz);
  const engine::Vec3 ahead{std::sin(yaw), 0, std::cos(yaw)};
  const engine::Vec3 eye =
      pit + ahead * -(17.1f + 0.08f * d) + engine::Vec3{0, 12.75f - 0.06f * d, 0};
  const engine::Vec3 target = pit + ahead * (0.63f * d);
  return {eye, target};
}

BuildingCamera::Aim BuildingCamera::Building(engine::Vec3 lo, engine::Vec3 hi) {
  // From the street side and a little in front, high enough to see the table's top; far
  // enough that building, table and builder fit between the top bar and the upgrade cards.
  const engine::Vec3 centre = (lo + hi) * 0.5f;
  const float radius = ((hi - lo) * 0.5f).Length();
  const float side = centre.x < 0 ? 1.0f : -1.0f;  // the street lies towards x = 0
  const float elevation = 22 * kDegToRad;
  const float heading = std::atan2(side * 0.45f, 1.0f);
  const engine::Vec3 look{std::sin(heading) * std::cos(elevation), -std::sin(elevation),
                          std::cos(heading) * std::cos(elevation)};
  const float distance = radius / std::sin(14 * kDegToRad);
  return {centre - look * distance, centre};
}

void BuildingCamera::Update() {
  const BuildManager* site = BuildManager::instance.get(engine());
  if (!site) return;
  // The first frame comes after the build site has restored its building: aim there at once.
  if (site->currentBuilding != aimed_) AimAt(site->currentBuilding, aimed_ != kNotAimed);
}

void BuildingCamera::OnEnable() {
  if (const BuildManager* site = BuildManager::instance.get(engine()); site && aimed_ != kNotAimed)
    AimAt(site->currentBuilding, false);
}

void BuildingCamera::AimAt(int index, bool glide) {
  const BuildManager* site = BuildManager::instance.get(engine());
  if (!site || site->building.empty()) return;
  aimed_ = index;
  // Once the street is done the last building stays in view.
  const int last = static_cast<int>(site->building.size()) - 1;
  const engine::Transform* b = site->building[static_cast<size_t>(std::clamp(index, 0, last))];
  if (!b) return;
  constexpr float inf = std::numeric_limits<float>::infinity();
  engine::Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  Bounds(*b, lo, hi);
  if (lo.x > hi.x) lo = hi = b->position();
  const Aim aim = framing == Framing::kBuilding ? Building(lo, hi) : SiteAndBuilding(pit, lo, hi);
  const engine::Vec3 angles = LookAt(aim.eye, aim.target);
  if (!glide || glideSeconds <= 0) {
    transform().set_position(aim.eye);
    transform().set_eulerAngles(angles);
    return;
  }
  engine().tweens().Move(transform(), aim.eye, glideSeconds);
  engine().tweens().Rotate(transform(), angles, glideSeconds);
}

}  // namespace content
