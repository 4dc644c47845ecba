// Particle bursts: small cubes thrown up and out from where an effect played, falling under
// gravity, shrinking as they fade. Simulated on the CPU in the frame's real time.
#pragma once

#include <vector>

#include "frontend/scene_walk.h"

namespace frontend {

class ParticleField {
 public:
  static constexpr size_t kMaxParticles = 4000;

  void Spawn(const Burst& burst);
  void Step(float dt);
  // Adds the live particles to the frame's particle boxes.
  void Append(FrameScene& scene) const;
  size_t size() const { return particles_.size(); }
  void Clear() { particles_.clear(); }

 private:
  struct Particle {
    engine::Vec3 pos, vel;
    float age, life, size, spin;
    engine::Color color;
  };
  std::vector<Particle> particles_;
  unsigned seed_ = 12345;
  float Rand();  // 0..1
};

}  // namespace frontend
