// One pass over the active part of the scene each frame: world transforms (with figure poses),
// mesh instances sorted into batches, the camera, the sun, particle bursts that were played,
// sound sources and the canvases. Inactive subtrees are skipped at their root. No GL here.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frontend/frame_stats.h"
#include "frontend/pose.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace frontend {

// Textures the frontend makes itself, by material texture name; 0 is plain colour.
enum TextureId { kTexNone, kTexGrass, kTexTracks, kTexBricks, kTexRoof, kTexWindow, kTexSoil };
inline constexpr int kTextureCount = 7;
inline constexpr int kMeshCount = 6;
TextureId TextureByName(std::string_view name);

// One drawn copy of a unit mesh, laid out as the GPU reads it.
struct Instance {
  float pos[3];
  float rot[4];  // quaternion x, y, z, w
  float scale[3];
  float color[4];
  float uv[4];  // offset x, y and scale x, y of the main texture
  float emission;
};
static_assert(sizeof(Instance) == 19 * sizeof(float));

// Batches: one per mesh, texture and whether it casts shadows.
inline constexpr int kBucketCount = kMeshCount * kTextureCount * 2;
inline int BucketOf(int mesh, int texture, bool casts) {
  return (mesh * kTextureCount + texture) * 2 + (casts ? 1 : 0);
}
inline int BucketMesh(int bucket) {
  return bucket / (kTextureCount * 2);
}
inline int BucketTexture(int bucket) {
  return (bucket / 2) % kTextureCount;
}
inline bool BucketCasts(int bucket) {
  return bucket % 2 == 1;
}

// A burst to spawn this frame.
struct Burst {
  engine::Vec3 pos;
  engine::Color color;
  int count;
  float lifetime, speed, size;
};

// A settled subtree (see GameObject::Settle): the walk stops at its root and leaves it to the
// renderer, which keeps drawing the copy it made while the look and the place stay the same.
struct SettledRef {
  const engine::GameObject* root;
  uint64_t id;
  uint32_t look;  // the root's settled()
  // The root's world transform as the walk composed it: place, turn, scale and the linear
  // part of the chain of parents (columns).
  engine::Vec3 pos;
  engine::Quat rot;
  engine::Vec3 scale;
  engine::Vec3 axes[3];
};

struct FrameScene {
  bool has_camera = false;
  engine::Vec3 camera_pos;
  engine::Quat camera_rot;
  float fov = 50, near_clip = 0.3f, far_clip = 400;

  bool has_light = false;
  engine::Vec3 light_dir{0.3f, -0.8f, 0.5f};  // the way the light travels
  engine::Color light_color{1, 1, 1, 1};
  float light_intensity = 1;

  // Lamps and other point lights, in the order walked.
  struct PointLight {
    engine::Vec3 position;
    engine::Color color;
    float intensity = 1, range = 10;
  };
  std::vector<PointLight> point_lights;

  engine::Color ambient{0.5f, 0.5f, 0.5f, 1};
  engine::Color sky{0.53f, 0.78f, 0.96f, 1};

  std::array<std::vector<Instance>, kBucketCount> opaque;
  struct Blended {
    int bucket;
    Instance instance;
  };
  std::vector<Blended> blended;     // see-through materials, drawn after the rest
  std::vector<SettledRef> settled;  // each drawn as one piece
  std::vector<Instance> particles;  // unlit-shadow boxes of the particle bursts
  std::vector<Burst> bursts;
  std::vector<engine::AudioSource*> audio;
  std::vector<const engine::GameObject*> canvases;  // sorted by sortingOrder
  size_t visited = 0;                               // active objects walked

  void Clear();
  // What is drawn, a settled subtree counting as one.
  size_t instanceCount() const;
  // Everything of the frame that reaches the picture (not bursts, sounds or canvases).
  uint64_t Signature() const;
};

// What the walk keeps from frame to frame: how many plays of each particle system were seen,
// so a new play spawns one burst, and each animated figure's limbs, found by name once.
class WalkMemory {
 public:
  // An animated figure's limbs, one per direct child, and the child that is its right arm (-1
  // for none); found again when the figure's children change.
  struct Figure {
    uint64_t object_id = 0;
    uint64_t children_version = 0;
    long frame = 0;
    int arm_r = -1;
    std::vector<Limb> limbs;
  };
  const Figure& LimbsOf(const engine::GameObject& figure, long frame);
  // New bursts of `ps` since it was last seen; a play older than the effect's lifetime (one made
  // while the system was hidden, say) spawns nothing.
  int NewBursts(const engine::ParticleSystem& ps, uint64_t object_id, double now, long frame);
  // Drops entries not seen for a while so destroyed systems and figures are forgotten.
  void Prune(long frame);

 private:
  struct Seen {
    uint64_t object_id;
    int count;
    long frame;
  };
  std::unordered_map<const engine::ParticleSystem*, Seen> seen_;
  std::unordered_map<const engine::GameObject*, Figure> figures_;
};

// Fills `scene` from the engine's active objects.
void WalkScene(engine::Engine& engine, WalkMemory& bursts, FrameScene& scene);
// The meshes of a settled subtree as the walk would have listed them, added to `out`'s opaque
// and blended lists (its lamps, sounds and bursts are not looked at: a settled subtree has none).
void WalkSettled(const SettledRef& ref, FrameScene& out);

}  // namespace frontend
