// Keeps a camera rig on the building under construction. The overview frames the dig site in
// front with that building going up behind it; the building view frames the building with its
// work table and builder. When construction moves on, the rig glides to the next building.
// Rigs are placed from where things stand in the scene, so a longer town needs no new numbers.
#pragma once

#include "platform/engine.h"

namespace content {

class BuildingCamera : public engine::Component {
  ENGINE_COMPONENT(BuildingCamera)
 public:
  enum class Framing { kSiteAndBuilding, kBuilding };
  Framing framing = Framing::kSiteAndBuilding;
  engine::Vec3 pit{0, 0, 6};  // centre of the dig site
  float glideSeconds = 2.0f;

  void Update() override;
  // A rig switched to while construction moved on is placed at once, not glided.
  void OnEnable() override;

  // Where the rig stands and what it looks at, for a building whose parts span `lo` to `hi`.
  struct Aim {
    engine::Vec3 eye, target;
  };
  static Aim SiteAndBuilding(engine::Vec3 pit, engine::Vec3 lo, engine::Vec3 hi);
  static Aim Building(engine::Vec3 lo, engine::Vec3 hi);

 private:
  void AimAt(int index, bool glide);

  static constexpr int kNotAimed = -1;
  int aimed_ = kNotAimed;  // building index the rig is aimed at
};

// Euler angles that look from `eye` at `target` (x tilts down, y turns right).
engine::Vec3 LookAt(engine::Vec3 eye, engine::Vec3 target);

}  // namespace content
