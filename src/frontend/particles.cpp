// Burst particles.
#include "frontend/particles.h"

#include <algorithm>
#include <cmath>

namespace frontend {

float ParticleField::Rand() {
  // Unsigned overflow wraps by definition, and the fixed starting seed makes each field repeat the
  // same sequence.
  seed_ = seed_ * 1664525u + 1013904223u;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

void ParticleField::Spawn(const Burst& b) {
  // A negative count spawns nothing; once the field is full, the rest of the burst is dropped and
  // older particles stay.
  const int n = std::clamp(b.count, 0, 64);
  for (int i = 0; i < n && particles_.size() < kMaxParticles; ++i) {
    // Out in every direction, mostly upward, at about the effect's speed.
    const float a = Rand() * 6.2831853f;
    const float up = 0.6f + 0.4f * Rand();
    // Completes a unit direction, so speed alone sets the velocity's length: up 0.6 gives out 0.8.
    const float out = std::sqrt(1 - up * up);
    const float speed = b.speed * (0.55f + 0.6f * Rand());
    const float shade = 0.8f + 0.35f * Rand();
    Particle p;
    p.pos = b.pos;
    p.vel = engine::Vec3{std::cos(a) * out, up, std::sin(a) * out} * speed;
    p.age = 0;
    // The floor keeps life above zero, which Append divides by.
    p.life = std::max(0.05f, b.lifetime * (0.7f + 0.5f * Rand()));
    p.size = b.size * (0.7f + 0.6f * Rand());
    p.spin = Rand() * 360.0f;
    p.color = {std::min(1.0f, b.color.r * shade), std::min(1.0f, b.color.g * shade),
               std::min(1.0f, b.color.b * shade), 1};
    particles_.push_back(p);
  }
}

void ParticleField::Step(float dt) {
  constexpr float kGravity = 9.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.vel.y -= kGravity * dt;
    p.pos += p.vel * dt;
    if (p.pos.y < p.size * 0.5f) {  // settle on the ground
      p.pos.y = p.size * 0.5f;
      // Halves the slide on each step that touches the ground, whatever dt is: 4, 2, 1.
      p.vel = {p.vel.x * 0.5f, 0, p.vel.z * 0.5f};
    }
    p.spin += dt * 240.0f;
  }
  // Dropping expired particles here keeps the remaining share of life in Append above zero.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleField::Append(FrameScene& scene) const {
  auto& batch = scene.particles;
  for (const Particle& p : particles_) {
    const float left = 1 - p.age / p.life;
    // Full size until 40% of life is left, then a linear shrink: at 0.2 left, half size.
    const float s = p.size * std::min(1.0f, left * 2.5f);
    const engine::Quat q = engine::Quat::AxisAngle({0.3f, 1, 0.5f}, p.spin);
    Instance in{};
    in.pos[0] = p.pos.x, in.pos[1] = p.pos.y, in.pos[2] = p.pos.z;
    in.rot[0] = q.x, in.rot[1] = q.y, in.rot[2] = q.z, in.rot[3] = q.w;
    in.scale[0] = in.scale[1] = in.scale[2] = s;
    in.color[0] = p.color.r, in.color[1] = p.color.g, in.color[2] = p.color.b, in.color[3] = 1;
    in.uv[2] = in.uv[3] = 1;
    batch.push_back(in);
  }
}

}  // namespace frontend
