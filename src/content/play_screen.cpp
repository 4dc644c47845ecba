// The play scene's screen layer, added on top of the dig site, the build site and the HUD:
// pause, horn and camera buttons with the countdown and briefing on the HUD; the pause,
// settings, game-over and level-complete dialogs above it and the wait cover below it; ten
// level landscapes around the site; the mission's lighting; three camera rigs; and the goal.
//
// The goal of a level is the next building: a goal volume waits at the parking spot of the
// building after the one under construction, and the truck first drives there with the load
// that follows the building's completion. The last building has none after it: its completion
// is the town's (content/goal_line.cpp), and a finished town has no goal volume at all.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "construction/build_manager.h"
#include "content/building_camera.h"
#include "content/buildings.h"
#include "content/gameplay.h"
#include "content/kit.h"
#include "content/screens.h"
#include "flow/camera_manager.h"
#include "flow/foremen.h"
#include "flow/game_manager.h"
#include "flow/level_complete.h"
#include "flow/level_manager.h"
#include "flow/mission_ai.h"
#include "flow/new_town.h"
#include "flow/town_record.h"
#include "platform/animator.h"
#include "platform/physics.h"
#include "progress/away_earnings.h"
#include "progress/keys.h"
#include "screens/back_button.h"
#include "screens/display_settings.h"
#include "screens/graphics_setting.h"
#include "screens/keys_panel.h"
#include "screens/pin_to_safe_area.h"
#include "screens/remove_ads_offer.h"
#include "screens/save_screens.h"
#include "screens/sound_setting.h"

namespace content {

namespace {

using engine::Mesh;
using engine::TextAlign;

constexpr Color kDim{0, 0, 0, 0.55f};
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// --- level landscapes ---

// A small deterministic generator, so that every run builds the same landscapes.
class Rand {
 public:
  explicit Rand(uint32_t seed) : s_(seed) {}
  float Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<float>(s_ >> 8) * (1.0f / 16777216.0f);
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }

 private:
  uint32_t s_;
};

// Free ground around the site, clear of the pit, the bulldozers' ring, the row of dug blocks,
// the street with its buildings and the truck's ways between them. The near sides and the
// strip before the conveyor are what the overview camera sees; the far sides show up the street.
struct Zone {
  float x0, x1, z0, z1;
};
constexpr Zone kNearLeft{-16, -9.5f, -5, 20};
constexpr Zone kNearRight{9.5f, 16, -5, 20};
constexpr Zone kFarLeft{-29, -17, -10, 72};
constexpr Zone kFarRight{17, 29, -10, 72};
constexpr Zone kFront{-12, 12, -6, -2.8f};  // low things only
constexpr Zone kBack{-28, 28, 74, 79};

// The four side zones in turn, near ones first.
const Zone& Side(int i) {
  static const Zone* const sides[] = {&kNearLeft, &kNearRight, &kFarLeft, &kFarRight};
  return *sides[i % 4];
}

MaterialRef Lit(const std::string& name, Color c, float glow) {
  auto m = Mat(name, c);
  m->emission = glow;
  return m;
}

// Builds the props of one landscape under its level object.
class Props {
 public:
  Props(engine::Engine& e, engine::Transform* root, uint32_t seed)
      : e_(e), root_(root), rng_(seed) {}

  Vec3 In(const Zone& z) { return {rng_.Range(z.x0, z.x1), 0, rng_.Range(z.z0, z.z1)}; }
  float Range(float a, float b) { return rng_.Range(a, b); }

  engine::GameObject& Piece(const std::string& name, Vec3 at, Vec3 size, const MaterialRef& m,
                            Mesh mesh = Mesh::kBox, float yaw = 0) {
    auto& o = Shape(e_, name, root_, at, size, m, mesh);
    if (yaw != 0) o.transform().set_localEulerAngles({0, yaw, 0});
    return o;
  }

  void Tree(Vec3 at, float s, const MaterialRef& crown) {
    static const MaterialRef bark = Mat("Bark", {0.45f, 0.30f, 0.18f, 1});
    Piece("Trunk", at + Vec3{0, 0.9f * s, 0}, {0.35f * s, 1.8f * s, 0.35f * s}, bark,
          Mesh::kCylinder);
    Piece("Crown", at + Vec3{0, 2.6f * s, 0}, {2.2f * s, 2.0f * s, 2.2f * s}, crown, Mesh::kSphere);
  }
  void Pine(Vec3 at, float s, const MaterialRef& needles) {
    static const MaterialRef bark = Mat("Bark", {0.45f, 0.30f, 0.18f, 1});
    Piece("Trunk", at + Vec3{0, 0.5f * s, 0}, {0.3f * s, 1.0f * s, 0.3f * s}, bark,
          Mesh::kCylinder);
    Piece("Needles", at + Vec3{0, 2.4f * s, 0}, {1.9f * s, 3.2f * s, 1.9f * s}, needles,
          Mesh::kCone);
  }
  void Rock(Vec3 at, float s, const MaterialRef& m) {
    Piece("Rock", at + Vec3{0, 0.3f * s, 0}, {1.4f * s, 0.8f * s, 1.1f * s}, m, Mesh::kSphere,
          Range(0, 360));
  }
  void Bush(Vec3 at) {
    static const MaterialRef leaf = Mat("Bush", {0.27f, 0.55f, 0.25f, 1});
    Piece("Bush", at + Vec3{0, 0.35f, 0}, {1.2f, 0.8f, 1.1f}, leaf, Mesh::kSphere);
  }
  // A street lamp; `lit` for the night, when it casts a pool of light.
  void Lamp(Vec3 at, bool lit = false) {
    static const MaterialRef pole = Mat("LampPole", {0.25f, 0.26f, 0.30f, 1});
    static const MaterialRef glow = Lit("LampGlow", {1.0f, 0.88f, 0.55f, 1}, 1.0f);
    Piece("LampPole", at + Vec3{0, 2.0f, 0}, {0.16f, 4.0f, 0.16f}, pole, Mesh::kCylinder);
    auto& head =
        Piece("LampHead", at + Vec3{0, 4.15f, 0}, {0.55f, 0.45f, 0.55f}, glow, Mesh::kSphere);
    if (lit) Glow(head, {1.0f, 0.82f, 0.55f, 1}, 0.7f, 8.0f);
  }
  // A work-light mast that floods the dig site at night.
  void Floodlight(Vec3 at, float yaw) {
    static const MaterialRef steel = Mat("MastSteel", {0.55f, 0.57f, 0.60f, 1});
    static const MaterialRef lamp = Lit("FloodGlow", {0.95f, 0.97f, 1.0f, 1}, 1.0f);
    Piece("FloodMast", at + Vec3{0, 3.5f, 0}, {0.22f, 7.0f, 0.22f}, steel, Mesh::kCylinder);
    auto& head =
        Piece("FloodHead", at + Vec3{0, 7.1f, 0}, {1.3f, 0.6f, 0.3f}, lamp, Mesh::kBox, yaw);
    Glow(head, {0.92f, 0.95f, 1.0f, 1}, 0.8f, 19.0f);
  }
  static void Glow(engine::GameObject& o, Color c, float intensity, float range) {
    auto& light = o.AddComponent<engine::Light>();
    light.type = engine::Light::Type::kPoint;
    light.color = c;
    light.intensity = intensity;
    light.range = range;
  }
  // Posts from a to b with two rails between them.
  void Fence(Vec3 a, Vec3 b, int posts) {
    static const MaterialRef wood = Mat("FenceWood", {0.70f, 0.55f, 0.36f, 1});
    const Vec3 d = b - a;
    const float yaw = std::atan2(d.x, d.z) * kRadToDeg;
    for (int i = 0; i < posts; ++i) {
      const float t = posts > 1 ? static_cast<float>(i) / static_cast<float>(posts - 1) : 0;
      Piece("FencePost", Vec3::Lerp(a, b, t) + Vec3{0, 0.55f, 0}, {0.14f, 1.1f, 0.14f}, wood);
    }
    const Vec3 mid = Vec3::Lerp(a, b, 0.5f);
    for (float h : {0.45f, 0.85f})
      Piece("FenceRail", mid + Vec3{0, h, 0}, {0.07f, 0.1f, d.Length()}, wood, Mesh::kBox, yaw);
  }
  void Pond(Vec3 at, float rx, float rz) {
    static const MaterialRef water = Lit("Water", {0.25f, 0.55f, 0.85f, 1}, 0.1f);
    Piece("Pond", at + Vec3{0, 0.03f, 0}, {2 * rx, 0.04f, 2 * rz}, water, Mesh::kCylinder);
  }
  void Reed(Vec3 at) {
    static const MaterialRef reed = Mat("Reed", {0.45f, 0.55f, 0.22f, 1});
    Piece("Reed", at + Vec3{0, 0.6f, 0}, {0.08f, 1.2f, 0.08f}, reed, Mesh::kCylinder);
  }
  void Duck(Vec3 at) {
    static const MaterialRef white = Mat("Duck", palette::kWhite);
    Piece("DuckBody", at + Vec3{0, 0.2f, 0}, {0.45f, 0.3f, 0.6f}, white, Mesh::kSphere);
    Piece("DuckHead", at + Vec3{0, 0.45f, 0.25f}, {0.22f, 0.22f, 0.22f}, white, Mesh::kSphere);
  }
  void FlowerBed(Vec3 at) {
    static const MaterialRef soil = Mat("BedSoil", palette::kSoil);
    static const MaterialRef petals[] = {Mat("FlowerRed", {0.90f, 0.25f, 0.30f, 1}),
                                         Mat("FlowerYellow", palette::kGold),
                                         Mat("FlowerViolet", {0.65f, 0.40f, 0.90f, 1})};
    Piece("FlowerBed", at + Vec3{0, 0.1f, 0}, {2.4f, 0.2f, 1.2f}, soil);
    for (int k = 0; k < 3; ++k)
      Piece("Flowers", at + Vec3{-0.7f + 0.7f * static_cast<float>(k), 0.35f, 0},
            {0.5f, 0.35f, 0.5f}, petals[k], Mesh::kSphere);
  }
  void Bench(Vec3 at, float yaw) {
    static const MaterialRef wood = Mat("BenchWood", palette::kWood);
    auto& seat = Piece("Bench", at + Vec3{0, 0.45f, 0}, {1.8f, 0.12f, 0.5f}, wood, Mesh::kBox, yaw);
    Piece("BenchBack", seat.transform().TransformPoint({0, 3.5f, -0.45f}), {1.8f, 0.5f, 0.08f},
          wood, Mesh::kBox, yaw);
  }
  void HayBale(Vec3 at) {
    static const MaterialRef hay = Mat("Hay", {0.88f, 0.76f, 0.38f, 1});
    auto& bale = Piece("HayBale", at + Vec3{0, 0.6f, 0}, {1.2f, 1.3f, 1.2f}, hay, Mesh::kCylinder);
    bale.transform().set_localEulerAngles({0, Range(0, 180), 90});
  }
  void Barn(Vec3 at, float yaw) {
    static const MaterialRef red = Mat("BarnWall", {0.68f, 0.18f, 0.15f, 1});
    static const MaterialRef roof = Mat("BarnRoof", {0.30f, 0.28f, 0.28f, 1});
    Piece("Barn", at + Vec3{0, 1.8f, 0}, {5.0f, 3.6f, 7.0f}, red, Mesh::kBox, yaw);
    Piece("BarnRoof", at + Vec3{0, 4.4f, 0}, {5.4f, 1.6f, 7.4f}, roof, Mesh::kWedge, yaw);
  }
  void Cactus(Vec3 at, float s) {
    static const MaterialRef green = Mat("Cactus", {0.30f, 0.58f, 0.32f, 1});
    Piece("Cactus", at + Vec3{0, 1.2f * s, 0}, {0.5f * s, 2.4f * s, 0.5f * s}, green,
          Mesh::kCylinder);
    Piece("CactusArm", at + Vec3{0.45f * s, 1.5f * s, 0}, {0.3f * s, 0.9f * s, 0.3f * s}, green,
          Mesh::kCylinder);
    Piece("CactusArm", at + Vec3{-0.45f * s, 1.1f * s, 0}, {0.3f * s, 0.7f * s, 0.3f * s}, green,
          Mesh::kCylinder);
  }
  void Dune(Vec3 at, const MaterialRef& sand) {
    Piece("Dune", at, {Range(5, 8), Range(1.0f, 1.8f), Range(3, 5)}, sand, Mesh::kSphere,
          Range(0, 180));
  }
  void Snowman(Vec3 at) {
    static const MaterialRef snow = Mat("Snowman", palette::kWhite);
    static const MaterialRef carrot = Mat("Carrot", palette::kOrange);
    Piece("SnowBall", at + Vec3{0, 0.5f, 0}, {1.1f, 1.0f, 1.1f}, snow, Mesh::kSphere);
    Piece("SnowBall", at + Vec3{0, 1.3f, 0}, {0.8f, 0.75f, 0.8f}, snow, Mesh::kSphere);
    Piece("SnowHead", at + Vec3{0, 1.9f, 0}, {0.55f, 0.55f, 0.55f}, snow, Mesh::kSphere);
    Piece("Nose", at + Vec3{0, 1.9f, -0.32f}, {0.1f, 0.1f, 0.25f}, carrot, Mesh::kCone);
  }
  void Container(Vec3 at, float yaw, const MaterialRef& m, float stack = 0) {
    Piece("Container", at + Vec3{0, 1.3f + stack, 0}, {2.4f, 2.6f, 6.0f}, m, Mesh::kBox, yaw);
  }
  void Pipe(Vec3 at, float length, float yaw) {
    static const MaterialRef steel = Mat("Pipe", palette::kSteel);
    auto& p = Piece("Pipe", at + Vec3{0, 0.5f, 0}, {1.0f, length, 1.0f}, steel, Mesh::kCylinder);
    p.transform().set_localEulerAngles({90, yaw, 0});
  }
  void Crane(Vec3 at, float yaw) {
    static const MaterialRef yellow = Mat("Crane", palette::kSafetyYellow);
    Piece("CraneTower", at + Vec3{0, 7.0f, 0}, {1.0f, 14.0f, 1.0f}, yellow);
    auto& jib =
        Piece("CraneJib", at + Vec3{0, 14.2f, 0}, {0.8f, 0.6f, 12.0f}, yellow, Mesh::kBox, yaw);
    jib.transform().set_localPosition(jib.transform().TransformPoint({0, 0, 0.25f}));
  }
  void Barrel(Vec3 at, const MaterialRef& m) {
    Piece("Barrel", at + Vec3{0, 0.5f, 0}, {0.7f, 1.0f, 0.7f}, m, Mesh::kCylinder);
  }
  // A tinted stretch of ground over a side of the site.
  void Patch(const Zone& z, const MaterialRef& m) {
    auto& p = Piece("Patch", {(z.x0 + z.x1) / 2, 0.015f, (z.z0 + z.z1) / 2},
                    {z.x1 - z.x0 + 2, 1, z.z1 - z.z0 + 4}, m, Mesh::kPlane);
    p.GetComponent<engine::MeshRenderer>()->castShadows = false;
  }

 private:
  engine::Engine& e_;
  engine::Transform* root_;
  Rand rng_;
};

// Ten surroundings, one per level: each a landscape of its own.
void Landscape(Props& p, int level) {
  static const MaterialRef leafy = Mat("Leaves", {0.30f, 0.62f, 0.28f, 1});
  static const MaterialRef autumn = Mat("AutumnLeaves", {0.85f, 0.50f, 0.18f, 1});
  static const MaterialRef pine = Mat("PineNeedles", {0.16f, 0.42f, 0.26f, 1});
  static const MaterialRef snowy = Mat("SnowyNeedles", {0.85f, 0.92f, 0.95f, 1});
  static const MaterialRef stone = Mat("Stone", {0.55f, 0.55f, 0.56f, 1});
  static const MaterialRef redstone = Mat("RedStone", {0.70f, 0.45f, 0.32f, 1});
  static const MaterialRef sand = Mat("Sand", {0.90f, 0.80f, 0.55f, 1});
  static const MaterialRef snow = Mat("Snow", {0.94f, 0.96f, 0.98f, 1});
  static const MaterialRef dry = Mat("DryGrass", {0.62f, 0.62f, 0.40f, 1});
  static const MaterialRef concrete = Mat("Concrete", {0.62f, 0.62f, 0.60f, 1});
  static const MaterialRef boxes[] = {Mat("ContainerRed", {0.72f, 0.22f, 0.18f, 1}),
                                      Mat("ContainerBlue", {0.20f, 0.40f, 0.70f, 1}),
                                      Mat("ContainerGreen", {0.25f, 0.55f, 0.35f, 1})};
  static const MaterialRef drum = Mat("Drum", palette::kOrange);
  auto patches = [&](const MaterialRef& m) {
    for (int i = 0; i < 4; ++i) p.Patch(Side(i), m);
  };
  switch (level) {
    case 1:  // meadow
      for (int i = 0; i < 10; ++i) p.Tree(p.In(Side(i)), p.Range(0.9f, 1.3f), leafy);
      for (int i = 0; i < 8; ++i) p.Bush(p.In(i % 2 ? kFront : Side(i)));
      p.FlowerBed(p.In(kFront));
      p.FlowerBed(p.In(kFront));
      p.Fence({-10, 0, -5}, {-10, 0, 19}, 6);
      break;
    case 2:  // rocky hills
      patches(dry);
      for (int i = 0; i < 16; ++i)
        p.Rock(p.In(i % 3 == 0 ? kFront : Side(i)), p.Range(0.6f, 1.4f), i % 4 ? stone : redstone);
      for (int i = 0; i < 8; ++i) p.Rock(p.In(Side(i)), p.Range(2.2f, 3.2f), stone);
      for (int i = 0; i < 6; ++i) p.Pine(p.In(i < 2 ? Side(i) : kBack), p.Range(1.0f, 1.4f), pine);
      break;
    case 3:  // the town at night: lamps along fences
      for (int i = 0; i < 5; ++i) {
        const float z = -4.0f + 6.0f * static_cast<float>(i);
        p.Lamp({-10.5f, 0, z}, true);
        p.Lamp({10.5f, 0, z}, true);
      }
      p.Floodlight({-9.2f, 0, -0.5f}, 40);
      p.Floodlight({9.2f, 0, 12.5f}, 220);
      p.Fence({-11.5f, 0, -5}, {-11.5f, 0, 20}, 6);
      p.Fence({11.5f, 0, -5}, {11.5f, 0, 20}, 6);
      for (int i = 0; i < 4; ++i) p.Bush(p.In(Side(i)));
      p.Bench({-13, 0, 2}, 90);
      p.Bench({13, 0, 8}, -90);
      p.Bench({-13, 0, 14}, 90);
      break;
    case 4:  // ponds
      p.Pond({-13, 0, 6}, 2.8f, 5.0f);
      p.Pond({23, 0, 40}, 4.0f, 5.0f);
      for (int i = 0; i < 5; ++i) p.Reed({-15.6f + p.Range(0, 0.6f), 0, 2 + p.Range(0, 8)});
      for (int i = 0; i < 5; ++i) p.Reed({19.2f + p.Range(0, 0.6f), 0, 36 + p.Range(0, 8)});
      p.Duck({-13, 0, 4});
      p.Duck({-12.4f, 0, 8});
      p.Duck({23, 0, 41});
      for (int i = 0; i < 8; ++i) p.Tree(p.In(Side(i + 1)), p.Range(0.9f, 1.2f), leafy);
      for (int i = 0; i < 6; ++i) p.Rock(p.In(kFront), p.Range(0.4f, 0.8f), stone);
      break;
    case 5:  // forest
      for (int i = 0; i < 22; ++i)
        p.Pine(p.In(i % 6 == 5 ? kBack : Side(i)), p.Range(1.0f, 1.7f), pine);
      for (int i = 0; i < 6; ++i) p.Rock(p.In(kFront), p.Range(0.5f, 1.0f), stone);
      break;
    case 6:  // farm
      p.Barn({-13.5f, 0, 12}, 0);
      p.Barn({24, 0, 50}, 90);
      for (int i = 0; i < 8; ++i) p.HayBale(p.In(i % 2 ? kNearRight : Side(i + 2)));
      p.Fence({-10, 0, -5}, {-10, 0, 6}, 5);
      p.Fence({10, 0, -5}, {10, 0, 19}, 8);
      for (int i = 0; i < 4; ++i)
        p.Tree(p.In(i < 2 ? Side(i + 2) : kBack), p.Range(1.0f, 1.4f), autumn);
      break;
    case 7:  // desert
      patches(sand);
      for (int i = 0; i < 6; ++i) p.Dune(p.In(Side(i + 2)), sand);
      for (int i = 0; i < 8; ++i) p.Cactus(p.In(Side(i)), p.Range(0.8f, 1.3f));
      for (int i = 0; i < 8; ++i)
        p.Rock(p.In(i % 2 ? kFront : Side(i)), p.Range(0.5f, 1.2f), redstone);
      break;
    case 8:  // winter
      patches(snow);
      for (int i = 0; i < 14; ++i) p.Pine(p.In(Side(i)), p.Range(1.0f, 1.6f), snowy);
      p.Snowman(p.In(kNearLeft));
      p.Snowman(p.In(kNearRight));
      p.Snowman(p.In(kFront));
      for (int i = 0; i < 6; ++i) p.Rock(p.In(i % 2 ? kBack : Side(i)), p.Range(0.8f, 1.5f), snow);
      break;
    case 9:  // industrial yard
      patches(concrete);
      for (int i = 0; i < 8; ++i) {
        const Zone& z = Side(i);
        const float row = static_cast<float>(i / 2 % 2);
        p.Container({(z.x0 + z.x1) / 2, 0, z.z0 + 4 + 14.0f * row}, 0, boxes[i % 3]);
      }
      p.Container({-13, 0, 3}, 0, boxes[1], 2.6f);
      p.Pipe({-14, 0, 17}, 6, 90);
      p.Pipe({13, 0, 16}, 6, 90);
      p.Pipe({24, 0, 52}, 8, 0);
      p.Crane({-26, 0, 64}, 60);
      p.Crane({26, 0, 66}, -120);
      for (int i = 0; i < 6; ++i) p.Barrel(p.In(kFront), drum);
      for (int i = 0; i < 4; ++i) p.Lamp(p.In(Side(i)));
      break;
    default:  // park
      p.Pond({13, 0, 8}, 2.5f, 4.0f);
      for (int i = 0; i < 8; ++i)
        p.Tree(p.In(Side(i)), p.Range(0.9f, 1.3f), i % 3 ? leafy : autumn);
      for (int i = 0; i < 6; ++i)
        p.Bench({i % 2 ? -10.5f : 10.5f, 0, -4.0f + 8.0f * static_cast<float>(i / 2)},
                i % 2 ? 90.0f : -90.0f);
      for (int i = 0; i < 6; ++i)
        p.Lamp({i % 2 ? -9.8f : 9.8f, 0, 0.0f + 8.0f * static_cast<float>(i / 2)});
      p.FlowerBed(p.In(kFront));
      p.FlowerBed(p.In(kFront));
      p.FlowerBed(p.In(kFront));
      break;
  }
}

LevelManager& BuildLevels(engine::Engine& e) {
  auto& manager = e.CreateObject("LevelManager");
  auto& lm = manager.AddComponent<LevelManager>();
  for (int level = 1; level <= kLevelCount; ++level) {
    auto& root = Node(e, "Level" + std::to_string(level), &manager.transform());
    Props props(e, &root.transform(), 7919u * static_cast<uint32_t>(level));
    Landscape(props, level);
    root.SetActive(false);  // the level manager shows the current one
    lm.Levels.push_back(&root);
  }
  return lm;
}

// --- cameras ---

engine::GameObject& Rig(engine::Engine& e, const std::string& name, engine::Transform* parent,
                        Vec3 eye, Vec3 target) {
  auto& rig = e.CreateObject(name, parent);
  rig.AddComponent<engine::Camera>().fieldOfView = 55;
  rig.transform().set_position(eye);
  rig.transform().set_eulerAngles(LookAt(eye, target));
  rig.SetActive(false);  // one camera at a time: the manager shows the first
  return rig;
}

CameraManager& BuildCameras(engine::Engine& e) {
  auto& holder = e.CreateObject("CameraRigs");
  auto& cm = holder.AddComponent<CameraManager>();
  engine::GameObject* overview = e.Find("Main Camera");
  if (!overview) {
    overview = &e.CreateObject("Main Camera");
    overview->AddComponent<engine::Camera>().fieldOfView = 55;
    overview->transform().set_position({0, 30, -18});
    overview->transform().set_eulerAngles({52, 0, 0});
  }
  overview->transform().SetParent(&holder.transform(), true);
  cm.cameras.push_back(overview);
  // The overview and the building view follow construction from building to building.
  overview->AddComponent<BuildingCamera>().pit = {layout::kPitCentreX, 0, layout::kPitCentreZ};
  // The pit from its left side, the digger men side-on.
  cm.cameras.push_back(&Rig(e, "DigSiteCamera", &holder.transform(), {-15, 15, 3}, {0, 0, 6}));
  auto& building_view = Rig(e, "BuildSiteCamera", &holder.transform(), {5, 12, 14}, {-10, 2, 30});
  building_view.AddComponent<BuildingCamera>().framing = BuildingCamera::Framing::kBuilding;
  cm.cameras.push_back(&building_view);
  return cm;
}

// --- the goal ---

std::shared_ptr<engine::AnimatorController> GoalController() {
  static auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->states = {{"Pulse", engine::AnimationClip::Make("pulse", 1.2f, true)}};
    return c;
  }();
  return controller;
}

// A glowing pad at the parking spot of the building after the current one. The volume is small
// and sits on the spot itself: a truck parking there covers it, one passing by on its way to
// the neighbouring spot does not.
void BuildGoal(engine::Engine& e, const BuildManager* site, int current) {
  Vec3 at{1.8f, 0, 24.5f};
  if (site && !site->buildingParkingPos.empty()) {
    const int last = static_cast<int>(site->buildingParkingPos.size()) - 1;
    // No building after the current one: no building to finish a level with.
    if (current >= last) return;
    // The stored number may be anything: clamp before adding, so that it cannot overflow.
    const int next = std::max(current, -1) + 1;
    if (auto* spot = site->buildingParkingPos[static_cast<size_t>(next)]) at = spot->position();
  }
  static const MaterialRef glow = Lit("GoalGlow", palette::kGold, 0.8f);
  const Vec3 pad{1.8f, 0.06f, 1.8f};
  auto& goal = Shape(e, "Goal", nullptr, at + Vec3{0, 0.04f, 0}, pad, glow, Mesh::kCylinder);
  goal.GetComponent<engine::MeshRenderer>()->castShadows = false;
  goal.AddComponent<engine::Animator>().controller = GoalController();
  // The volume in the pad's own (squashed) units: 1 x 3 x 1 metres standing on the pad.
  auto& volume = goal.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {1.0f / pad.x, 3.0f / pad.y, 1.0f / pad.z};
  volume.center = {0, 1.5f / pad.y, 0};
  goal.AddComponent<LevelComplete>();
}

// --- HUD and dialogs ---

// A column of wide buttons from `top` down.
void Column(engine::Engine& e, engine::Transform* box, float top, GameManager& gm,
            std::initializer_list<std::pair<const char*, const char*>> buttons,
            engine::GameObject** first = nullptr) {
  static const Color colours[] = {palette::kButtonGreen, palette::kButtonBlue,
                                  palette::kButtonPurple, palette::kOrange};
  int k = 0;
  for (const auto& [label, op] : buttons) {
    auto& b = UiButton(e, std::string("Btn") + op, box,
                       At({0.5f, 1}, {0, top - 180.0f * static_cast<float>(k)}, {560, 160}),
                       colours[k % 4], label, gm, op, 52);
    if (k == 0 && first) *first = &b.gameObject();
    ++k;
  }
}

engine::GameObject& FindOrMakeHud(engine::Engine& e) {
  if (engine::GameObject* hud = e.Find("HUD")) return *hud;
  return UiCanvas(e, "HUD");
}

// The button under `root` (itself included) bound to `op`, active or not.
engine::Button* ButtonUnder(engine::GameObject& root, std::string_view op) {
  if (auto* b = root.GetComponent<engine::Button>())
    for (const auto& binding : b->bindings())
      if (binding.operation == op) return b;
  for (engine::Transform* child : root.transform().children())
    if (engine::Button* b = ButtonUnder(child->gameObject(), op)) return b;
  return nullptr;
}

}  // namespace

engine::Transform* Window(engine::Engine& e, const std::string& name, engine::Transform* parent,
                          Vec2 size, const std::string& title, Color title_colour,
                          engine::GameObject*& panel) {
  auto& dim = UiImage(e, name, parent, Fill(), kDim);
  panel = &dim.gameObject();
  panel->AddComponent<engine::Dialog>();
  auto& box = UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, 0}, size),
                      palette::kPanelSolid, 40);
  UiText(e, "Title", &box.transform(), At({0.5f, 1}, {0, -100}, {size.x - 60, 110}), title, 64,
         title_colour, TextAlign::kCenter, true);
  dim.gameObject().SetActive(false);
  return &box.transform();
}

Anchors SettingsSlot(int column, int row) {
  const float x = column == 0 ? -kSettingsColumnX : kSettingsColumnX;
  return At({0.5f, 1}, {x, -250.0f - 190.0f * static_cast<float>(row)}, {400, 160});
}

void AddPlayScreen(engine::Engine& e) {
  const int level = e.prefs().GetInt(keys::kLevel, keys::kLevelDefault);
  const int building = e.prefs().GetInt(keys::kCurrentBuilding, keys::kCurrentBuildingDefault);
  engine::GameObject* site_object = e.Find("BuildSite");
  const BuildManager* site = site_object ? site_object->GetComponent<BuildManager>() : nullptr;

  // The manager sits on the truck, so that the horn sounds from the truck's own source.
  engine::GameObject* truck = e.Find("Truck");
  engine::GameObject& host = truck ? *truck : e.CreateObject("GameManager");
  if (!host.GetComponent<engine::AudioSource>()) host.AddComponent<engine::AudioSource>();
  auto& gm = host.AddComponent<GameManager>();
  gm.horn = engine::AudioClip::Make("horn", 0.6f);
  gm.siren = engine::AudioClip::Make("siren", 1.2f);
  gm.m_leftTime = 0;  // no countdown on the dig site
  if (truck) {
    // The truck's body, so that goal volumes notice it.
    auto& body = truck->AddComponent<engine::BoxCollider>();
    body.size = {2.1f, 2.4f, 4.6f};
    body.center = {0, 1.2f, 0};
  }

  // Below the HUD: the cover the play field fades in from.
  auto& cover_canvas = UiCanvas(e, "WaitCover", -10);
  cover_canvas.GetComponent<engine::Canvas>()->portraitColumn = false;  // the whole window
  auto& cover = UiImage(e, "pnWait", &cover_canvas.transform(), Fill(), palette::kPanelSolid);
  gm.pnWait = &cover.gameObject();

  // The play screen's controls on the HUD, as one panel: pausing or ending play hides them,
  // while the economy's part of the HUD (balance, upgrades, its reward panel) stays.
  engine::GameObject& hud = FindOrMakeHud(e);
  hud.AddComponent<PinToSafeArea>();
  // The pin applies the safe-area insets to the HUD itself.
  if (auto* canvas = hud.GetComponent<engine::Canvas>()) canvas->fitSafeArea = false;
  auto& controls = UiNode(e, "dailGamePlay", &hud.transform(), Fill());
  auto* ht = &controls.transform();
  gm.dailGamePlay = &controls;
  UiButton(e, "BtnPause", ht, At({0, 1}, {100, -360}, {160, 160}), palette::kPanelSolid, "II", gm,
           "BtnPause", 56);
  UiButton(e, "BtnHorn", ht, At({1, 0.5f}, {-100, 20}, {160, 160}), palette::kSafetyYellow, "HORN",
           gm, "HornPlay", 40);
  gm.m_text = &UiText(e, "Countdown", ht, At({0.5f, 1}, {0, -360}, {320, 90}), "", 64,
                      palette::kText, TextAlign::kCenter, true);
  // The briefing stands between the side buttons, clear of the advert button at the right.
  auto& brief =
      UiImage(e, "msnPanel", ht, At({0.5f, 1}, {0, -540}, {700, 170}), palette::kPanel, 30);
  gm.msnPanel = brief.gameObject().GetComponent<engine::RectTransform>();
  // What to do, in the goal line's words: the building under construction, or the town done.
  const std::string goal_text =
      building >= kBuildingCount
          ? "The town is complete:\nall " + std::to_string(kBuildingCount) + " buildings stand."
          : "Build the " + Title(std::max(building, 0)) + ",\nbuilding " +
                std::to_string(std::max(building, 0) + 1) + " of " +
                std::to_string(kBuildingCount) + ".";
  gm.gameMsgs = &UiText(e, "gameMsgs", &brief.transform(), Fill(20, 10, 20, 10), goal_text, 40);
  // The economy's reward panel stays the topmost piece of the HUD, over these controls.
  if (engine::Transform* reward = hud.transform().Find("pnLevelComplete")) {
    reward->SetParent(nullptr, false);
    reward->SetParent(&hud.transform(), false);
  }

  // Dialogs above the HUD.
  auto& dialogs = UiCanvas(e, "PlayScreen", 10);
  auto* dt = &dialogs.transform();
  auto* pause = Window(e, "dailPause", dt, {800, 980}, "PAUSED", palette::kText, gm.dailPause);
  Column(e, pause, -270, gm,
         {{"RESUME", "BtnResume"},
          {"SETTINGS", "SettingBtn"},
          {"REPLAY", "BtnReplay"},
          {"MAIN MENU", "BtnMainMenu"}});
  auto* over =
      Window(e, "dailGameOver", dt, {800, 700}, "GAME OVER", palette::kOrange, gm.dailGameOver);
  Column(e, over, -280, gm, {{"REPLAY", "BtnReplay"}, {"MAIN MENU", "BtnMainMenu"}});
  // The finished building ends the level; the economy's timed bonus is a panel of its own.
  const std::string done_title = "BUILDING FINISHED!";
  auto* done = Window(e, "dialLevelComplete", dt, {860, 900}, done_title, palette::kGold,
                      gm.dialLevelComplete);
  // The message names the building just finished (the goal line keeps it so). NEXT opens the
  // next landscape; the last landscape has none, and building goes on there.
  UiText(e, "Message", done, At({0.5f, 1}, {0, -200}, {800, 80}), "", 48);
  if (level >= GameManager::kLastLevel)
    Column(e, done, -350, gm, {{"BUILD ON", "BtnReplay"}, {"MAIN MENU", "BtnMainMenu"}});
  else
    Column(e, done, -350, gm,
           {{"NEXT", "NextBtn"}, {"REPLAY", "BtnReplay"}, {"MAIN MENU", "BtnMainMenu"}},
           &gm.nextBtn);
  // Settings: a grid of switches and the screens they open (SettingsSlot), and DONE back to
  // play. The two other control modes change nothing a player sees on the dig site, so they stay
  // hidden.
  auto* settings =
      Window(e, "pnSetting", dt, kSettingsWindowSize, "SETTINGS", palette::kText, gm.pnSetting);
  // Settings open from the pause dialog and show over it.
  gm.pnSetting->GetComponent<engine::Dialog>()->opensOver = true;
  auto& sound = dialogs.AddComponent<SoundSetting>();
  auto& sound_button = UiButton(e, "BtnSound", settings, SettingsSlot(0, 0), palette::kButtonBlue,
                                "SOUND: ON", sound, "ToggleSound", 44);
  sound.label = sound_button.gameObject().GetComponentInChildren<engine::Text>();
  auto& offer = dialogs.AddComponent<RemoveAdsOffer>();
  offer.offerButton = &UiButton(e, "BtnRemoveAds", settings, SettingsSlot(1, 0),
                                palette::kButtonPurple, "REMOVE ADS", offer, "BtnRemoveAds", 44)
                           .gameObject();
  auto& policy = AddPolicyReader(e, dt, kPrivacyPolicyUrl);
  UiButton(e, "BtnPrivacy", settings, SettingsSlot(0, 1), palette::kSteel, "PRIVACY POLICY", policy,
           "Open", 40);
  AddGraphicsScreen(e, dt, settings, dialogs);
  UiButton(e, "BtnSteering", settings, At({0.5f, 0}, {0, 100}, {560, 160}), palette::kButtonGreen,
           "DONE", gm, "Steering", 52);
  for (const char* op : {"Arrows", "Accelrometer"})
    UiButton(e, std::string("Btn") + op, settings, At({0.5f, 0}, {0, 100}, {560, 160}),
             palette::kButtonGreen, op, gm, op, 52)
        .gameObject()
        .SetActive(false);
  RemoveAdsQuestion(e, dt, offer);
  AddKeysScreen(e, settings, dt);
  AddForemenScreen(e, settings, dt);
  AddSaveScreens(e, dt, settings);
  AddDisplayScreens(e, settings, dt);

  // Levels, mission lighting, cameras and the goal.
  BuildLevels(e);
  auto& mission = e.CreateObject("MissionAI").AddComponent<MissionAI>();
  mission.mission = static_cast<Mission>(std::clamp(level, 1, kLevelCount) - 1);
  if (engine::GameObject* sun = e.Find("Sun"))
    mission.dirLight = sun->GetComponent<engine::Light>();
  mission.nightMode = Mat("NightSky", {0.04f, 0.05f, 0.12f, 1});
  auto& cameras = BuildCameras(e);
  UiButton(e, "BtnCamera", ht, At({1, 1}, {-100, -360}, {160, 160}), palette::kPanelSolid, "CAM",
           cameras, "ChangeCamera", 40);
  BuildGoal(e, site, building);
}

void AddBackButton(engine::Engine& e) {
  engine::GameObject* dialogs = e.Find("PlayScreen");
  auto* gm = e.FindObjectOfType<GameManager>();
  if (!dialogs || !gm) return;
  const auto* offer = dialogs->GetComponent<RemoveAdsOffer>();
  engine::GameObject* reward = nullptr;
  if (engine::GameObject* hud = e.Find("HUD"))
    if (engine::Transform* r = hud->transform().Find("pnLevelComplete")) reward = &r->gameObject();
  const auto* away = e.FindObjectOfType<AwayEarnings>();
  const auto* town = e.FindObjectOfType<NewTown>();
  const auto* record = e.FindObjectOfType<TownRecord>();
  const auto* keys = dialogs->GetComponent<KeysPanel>();
  const auto* foremen = dialogs->GetComponent<Foremen>();
  const auto* graphics = dialogs->GetComponent<GraphicsSetting>();
  // A screen and the button of it bound to `op`, the one a back press takes there.
  auto step = [](engine::GameObject* screen, std::string_view op) -> BackButton::Step {
    return {screen, screen ? ButtonUnder(*screen, op) : nullptr};
  };
  // Topmost first: the privacy policy's pages, the ads question, the settings, the pause dialog,
  // the TIME BONUS (a plain claim, so the reward is kept), the new town's questions (no, which
  // changes nothing) and the record's panels (closed), the welcome-back panel (a plain collect),
  // the finished building (on to the next level, which keeps its unlock; the main menu after the
  // last), the game over (the main menu) and in play the pause button.
  auto* policy = e.FindObjectOfType<PolicyReader>();
  const auto* saves = dialogs->GetComponent<SaveScreens>();
  if (policy) RaisePolicyPanel(*policy);
  const auto* shown = e.FindObjectOfType<DisplaySettings>();
  dialogs->AddComponent<BackButton>().steps = {
      {policy ? policy->panel : nullptr, policy ? policy->closeButton : nullptr},
      step(shown ? shown->languagePanel : nullptr, "CloseScreens"),
      step(shown ? shown->displayPanel : nullptr, "CloseScreens"),
      step(offer ? offer->dialog : nullptr, "BtnRemoveAdsNo"),
      step(keys ? keys->panel : nullptr, "CloseKeys"),
      step(foremen ? foremen->panel : nullptr, "CloseForemen"),
      step(saves ? saves->panel : nullptr, "SavesBack"),
      step(graphics ? graphics->panel : nullptr, "CloseGraphics"),
      step(gm->pnSetting, "Steering"),
      step(gm->dailPause, "BtnResume"),
      step(reward, "ClaimReward"),
      step(town ? town->pnConfirm : nullptr, "ConfirmNo"),
      step(town ? town->pnPreview : nullptr, "PreviewNo"),
      step(town ? town->pnFounded : nullptr, "CloseFounded"),
      step(record ? record->pnStats : nullptr, "CloseStats"),
      step(record ? record->pnAchievements : nullptr, "CloseAchievements"),
      step(away ? away->pnWelcomeBack : nullptr, "Collect"),
      step(gm->dialLevelComplete, "NextBtn"),
      step(gm->dialLevelComplete, "BtnMainMenu"),
      step(gm->dailGameOver, "BtnMainMenu"),
      step(gm->dailGamePlay, "BtnPause")};
}

}  // namespace content
