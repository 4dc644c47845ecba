// The per-frame scene walk.
#include "frontend/scene_walk.h"

#include <cmath>

#include "frontend/pose.h"
#include "frontend/scene_parts.h"
#include "platform/render.h"

namespace frontend {

namespace {

using engine::Quat;
using engine::Vec3;

// A world transform as the engine composes it: positions through the full chain of parent
// transforms (linear part `m`, columns), rotation and scale as the products the engine reports.
struct Xf {
  Vec3 p;
  Quat r;
  Vec3 s{1, 1, 1};
  Vec3 m[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Xf Child(const Vec3& lp, const Quat& lr, const Vec3& ls) const {
    Xf c;
    c.p = p + m[0] * lp.x + m[1] * lp.y + m[2] * lp.z;
    c.r = r * lr;
    c.s = s.Scaled(ls);
    const Vec3 axes[3] = {lr.Rotate({ls.x, 0, 0}), lr.Rotate({0, ls.y, 0}),
                          lr.Rotate({0, 0, ls.z})};
    for (int i = 0; i < 3; ++i) c.m[i] = m[0] * axes[i].x + m[1] * axes[i].y + m[2] * axes[i].z;
    return c;
  }
};

// The pose an animated figure's limbs take this frame.
struct PoseCtx {
  std::string_view clip_name;
  float phase = 0;
  Vec3 shoulder_r;  // the right arm's pivot: the tool is held in that hand
  Quat arm_r;
};

struct Walker {
  engine::Engine& engine;
  WalkMemory& tracker;
  FrameScene& scene;
  double now;
  long frame;
  bool stop_at_settled = true;

  void Visit(const engine::GameObject& o, const Xf& xf);
  void AddMesh(const engine::MeshRenderer& mr, const Xf& xf);
};

void Walker::AddMesh(const engine::MeshRenderer& mr, const Xf& xf) {
  Instance in;
  in.pos[0] = xf.p.x, in.pos[1] = xf.p.y, in.pos[2] = xf.p.z;
  in.rot[0] = xf.r.x, in.rot[1] = xf.r.y, in.rot[2] = xf.r.z, in.rot[3] = xf.r.w;
  in.scale[0] = xf.s.x, in.scale[1] = xf.s.y, in.scale[2] = xf.s.z;
  engine::Color c{0.8f, 0.8f, 0.8f, 1};
  int tex = kTexNone;
  in.uv[0] = in.uv[1] = 0;
  in.uv[2] = in.uv[3] = 1;
  in.emission = 0;
  if (engine::Material* m = mr.material.get()) {
    c = m->color;
    // Looked up by name once per material, and again only when its texture changes.
    if (m->textureSlot < 0) m->textureSlot = TextureByName(m->mainTexture());
    tex = m->textureSlot;
    if (tex != kTexNone) {
      const engine::Vec2 off = m->mainTextureOffset;
      in.uv[0] = off.x, in.uv[1] = off.y;
      in.uv[2] = m->textureScale.x, in.uv[3] = m->textureScale.y;
    }
    in.emission = m->emission;
  }
  in.color[0] = c.r, in.color[1] = c.g, in.color[2] = c.b, in.color[3] = c.a;
  const int bucket = BucketOf(static_cast<int>(mr.mesh), tex, mr.castShadows);
  if (c.a < 0.995f)
    scene.blended.push_back({bucket, in});
  else
    scene.opaque[static_cast<size_t>(bucket)].push_back(in);
}

// A solid squashed to nothing along an axis (a dug block before its first stroke) has no
// volume to show, and its lighting has no sensible normal: it would draw as a black patch.
// A plane is flat by nature and only vanishes when it has no area.
bool Flattened(const engine::MeshRenderer& mr, const engine::Vec3& s) {
  constexpr float kNone = 1e-6f;
  const bool x = std::abs(s.x) < kNone, y = std::abs(s.y) < kNone, z = std::abs(s.z) < kNone;
  return mr.mesh == engine::Mesh::kPlane ? (x || z) : (x || y || z);
}

void Walker::Visit(const engine::GameObject& o, const Xf& xf) {
  ++scene.visited;
  if (stop_at_settled && o.settled()) {
    scene.settled.push_back(
        {&o, o.id(), o.settled(), xf.p, xf.r, xf.s, {xf.m[0], xf.m[1], xf.m[2]}});
    return;
  }
  const WorldParts p = FindWorldParts(o);
  if (p.canvas) {
    // UI trees are laid out separately; they draw on top of the world.
    scene.canvases.push_back(&o);
    return;
  }
  if (p.mesh && p.mesh->enabled() && !Flattened(*p.mesh, xf.s)) AddMesh(*p.mesh, xf);
  if (p.camera && p.camera->enabled() && !scene.has_camera) {
    scene.has_camera = true;
    scene.camera_pos = xf.p;
    scene.camera_rot = xf.r;
    scene.fov = p.camera->fieldOfView;
    scene.near_clip = p.camera->nearClip;
    scene.far_clip = p.camera->farClip;
  }
  if (p.light && p.light->enabled() && !scene.has_light &&
      p.light->type == engine::Light::Type::kDirectional) {
    scene.has_light = true;
    scene.light_dir = xf.r.Rotate({0, 0, 1});
    scene.light_color = p.light->color;
    scene.light_intensity = p.light->intensity;
  }
  if (p.light && p.light->enabled() && p.light->type == engine::Light::Type::kPoint &&
      p.light->intensity > 0 && p.light->range > 0) {
    scene.point_lights.push_back({xf.p, p.light->color, p.light->intensity, p.light->range});
  }
  if (p.particles && p.particles->enabled() && p.particle_renderer &&
      p.particle_renderer->enabled()) {
    const int n = tracker.NewBursts(*p.particles, o.id(), now, frame);
    if (n > 0) {
      engine::Color c{0.55f, 0.38f, 0.22f, 1};  // soil, for a renderer without a material
      if (p.particle_renderer->material) c = p.particle_renderer->material->color;
      for (int i = 0; i < n; ++i)
        scene.bursts.push_back({xf.p, c, p.particles->burstCount, p.particles->lifetime,
                                p.particles->speed, p.particles->size});
    }
  }
  if (p.audio && p.audio->enabled()) scene.audio.push_back(p.audio);

  // An animated figure poses its named children.
  PoseCtx pose;
  const PoseCtx* child_pose = nullptr;
  const WalkMemory::Figure* figure = nullptr;
  const auto& children = o.transform().children();
  if (p.animator && p.animator->enabled()) {
    if (const engine::AnimationClip* clip = p.animator->currentClip()) {
      figure = &tracker.LimbsOf(o, frame);
      pose.clip_name = clip->name;
      pose.phase = clip->length > 0 ? p.animator->currentTime() / clip->length : 0;
      if (figure->arm_r >= 0) {
        pose.shoulder_r = children[static_cast<size_t>(figure->arm_r)]->localPosition();
        pose.arm_r = LimbPose(pose.clip_name, pose.phase, Limb::kArmR);
      }
      child_pose = &pose;
    }
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const engine::Transform* child = children[i];
    const engine::GameObject& c = child->gameObject();
    if (!c.activeSelf() || c.destroyed()) continue;
    Vec3 lp = child->localPosition();
    Quat lr = child->localRotation();
    if (child_pose) {
      const Limb limb = figure->limbs[i];
      if (limb == Limb::kTool) {
        // Carried by the right hand: turn about the shoulder with the arm, then its own pose.
        lp = child_pose->shoulder_r + child_pose->arm_r.Rotate(lp - child_pose->shoulder_r);
        lr = child_pose->arm_r * lr * LimbPose(child_pose->clip_name, child_pose->phase, limb);
      } else if (limb != Limb::kNone) {
        lr = lr * LimbPose(child_pose->clip_name, child_pose->phase, limb);
      }
    }
    Visit(c, xf.Child(lp, lr, child->localScale()));
  }
}

}  // namespace

TextureId TextureByName(std::string_view name) {
  if (name.empty()) return kTexNone;
  if (name == "grass") return kTexGrass;
  if (name == "tracks") return kTexTracks;
  if (name == "bricks") return kTexBricks;
  if (name == "roof") return kTexRoof;
  if (name == "window") return kTexWindow;
  if (name == "soil") return kTexSoil;
  return kTexNone;
}

void FrameScene::Clear() {
  has_camera = has_light = false;
  light_dir = {0.3f, -0.8f, 0.5f};
  for (auto& b : opaque) b.clear();
  blended.clear();
  settled.clear();
  particles.clear();
  bursts.clear();
  point_lights.clear();
  audio.clear();
  canvases.clear();
  visited = 0;
}

size_t FrameScene::instanceCount() const {
  size_t n = blended.size() + particles.size() + settled.size();
  for (const auto& b : opaque) n += b.size();
  return n;
}

uint64_t FrameScene::Signature() const {
  uint64_t h = kSignatureSeed;
  auto fold = [&h](const auto& v) { h = FoldSignature(h, &v, sizeof v); };
  auto fold_list = [&h](const auto& list) {
    const size_t n = list.size();
    h = FoldSignature(h, &n, sizeof n);
    if (n) h = FoldSignature(h, list.data(), n * sizeof list[0]);
  };
  fold(has_camera);
  fold(camera_pos);
  fold(camera_rot);
  fold(fov);
  fold(near_clip);
  fold(far_clip);
  fold(has_light);
  fold(light_dir);
  fold(light_color);
  fold(light_intensity);
  fold(ambient);
  fold(sky);
  fold_list(point_lights);
  for (const auto& bucket : opaque) fold_list(bucket);
  fold_list(blended);
  fold_list(particles);
  const size_t settled_count = settled.size();
  fold(settled_count);
  for (const SettledRef& r : settled) {
    fold(r.id);
    fold(r.look);
    fold(r.pos);
    fold(r.rot);
    fold(r.scale);
  }
  return h;
}

int WalkMemory::NewBursts(const engine::ParticleSystem& ps, uint64_t object_id, double now,
                          long frame) {
  auto [it, fresh] = seen_.try_emplace(&ps, Seen{object_id, 0, frame});
  Seen& s = it->second;
  if (!fresh && s.object_id != object_id) s = {object_id, 0, frame};  // a new system, same address
  const int plays = ps.playCount() - s.count;
  s.count = ps.playCount();
  s.frame = frame;
  if (plays <= 0) return 0;
  // Only plays recent enough to still be flying; at most a few bursts at once.
  if (now - ps.lastPlayTime() > static_cast<double>(ps.lifetime)) return 0;
  return plays > 3 ? 3 : plays;
}

const WalkMemory::Figure& WalkMemory::LimbsOf(const engine::GameObject& figure, long frame) {
  const engine::Transform& t = figure.transform();
  auto [it, fresh] = figures_.try_emplace(&figure);
  Figure& f = it->second;
  f.frame = frame;
  // Another object at the same address, or children added, removed or renamed.
  if (fresh || f.object_id != figure.id() || f.children_version != t.childrenVersion() ||
      f.limbs.size() != t.children().size()) {
    f.object_id = figure.id();
    f.children_version = t.childrenVersion();
    const auto& children = t.children();
    f.limbs.resize(children.size());
    f.arm_r = -1;
    for (size_t i = 0; i < children.size(); ++i) {
      f.limbs[i] = LimbFromName(children[i]->name());
      if (f.arm_r < 0 && f.limbs[i] == Limb::kArmR) f.arm_r = static_cast<int>(i);
    }
  }
  return f;
}

void WalkMemory::Prune(long frame) {
  auto prune = [frame](auto& map) {
    for (auto it = map.begin(); it != map.end();)
      if (frame - it->second.frame > 600)
        it = map.erase(it);
      else
        ++it;
  };
  prune(seen_);
  prune(figures_);
}

void WalkScene(engine::Engine& engine, WalkMemory& tracker, FrameScene& scene) {
  scene.Clear();
  const engine::Environment& env = engine.environment();
  scene.ambient = env.ambientColor;
  if (env.skyMaterial) scene.sky = env.skyMaterial->color;
  Walker w{engine, tracker, scene, engine.time().timeExact(), engine.time().frameCount()};
  for (const engine::GameObject* o : engine.roots()) {
    // Children are reached from their roots, and inactive roots end there.
    if (!o->activeSelf() || o->destroyed()) continue;
    const engine::Transform& t = o->transform();
    w.Visit(*o, Xf{}.Child(t.localPosition(), t.localRotation(), t.localScale()));
  }
  SortCanvases(scene.canvases);
  if (engine.time().frameCount() % 300 == 0) tracker.Prune(engine.time().frameCount());
}

void WalkSettled(const SettledRef& ref, FrameScene& out) {
  engine::Engine& e = ref.root->engine();
  WalkMemory none;  // a settled subtree plays no bursts
  Walker w{e, none, out, e.time().timeExact(), e.time().frameCount()};
  w.stop_at_settled = false;
  Xf xf;
  xf.p = ref.pos;
  xf.r = ref.rot;
  xf.s = ref.scale;
  for (int i = 0; i < 3; ++i) xf.m[i] = ref.axes[i];
  w.Visit(*ref.root, xf);
}

}  // namespace frontend
