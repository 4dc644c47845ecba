// The build site of the play scene: the truck, the street of twelve buildings with their work
// tables and builders, the two bulldozers circling the dig pit, and a conveyor belt.
#include <cmath>

#include "construction/build_manager.h"
#include "construction/building_ai.h"
#include "construction/truck_ai.h"
#include "construction/worker_ai.h"
#include "content/buildings.h"
#include "content/gameplay.h"
#include "content/kit.h"
#include "digging/bulldozer_ai.h"
#include "digging/dig_manager.h"
#include "digging/off_set_moving.h"
#include "platform/animator.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "progress/keys.h"

namespace content {

namespace {

using namespace layout;

// Where a building stands and which way its street lies: `toward` points from the building to
// its street, `along` runs with the street. Its work table stands on the street side.
struct Plot {
  Vec3 origin;
  Vec3 toward;
  Vec3 along;
};

// The town's streets: the first street runs from the pit away from the camera (x = 0), a cross
// street closes it at its far end, and two side streets run back towards the pit at either
// side. The first street's twelve buildings stand where they always have.
constexpr float kCrossStreetZ = 92.0f;
constexpr float kSideStreetX = 44.0f;
constexpr float kKerb = 6.3f;  // from a street's centre line to the front of its buildings

Plot TownPlot(int i, const BuildingDesign& d) {
  const float half_w = d.width / 2, half_d = d.depth / 2;
  if (i < kFirstStreetCount) {
    // Left (even) or right (odd) of the first street, rows running away from the pit.
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    return {{side * (kKerb + half_w), 0, 27.0f + 8.0f * static_cast<float>(i / 2)},
            {-side, 0, 0},
            {0, 0, 1}};
  }
  int k = i - kFirstStreetCount;
  if (k < 10) {
    // The cross street: six beyond it, four before it, clear of the first street's end.
    static const float beyond[] = {-32, -20, -8, 8, 20, 32};
    static const float before[] = {-30, -17, 17, 30};
    if (k < 6) return {{beyond[k], 0, kCrossStreetZ + kKerb + half_d}, {0, 0, -1}, {1, 0, 0}};
    return {{before[k - 6], 0, kCrossStreetZ - kKerb - half_d}, {0, 0, 1}, {1, 0, 0}};
  }
  // The side streets, from the cross street back towards the pit, both sides of each.
  k -= 10;
  const float street = k < 10 ? -kSideStreetX : kSideStreetX;
  const int n = k % 10;
  const float side = n % 2 == 0 ? 1.0f : -1.0f;  // towards the first street first
  const float x = street + side * (kKerb + half_w) * (street < 0 ? 1.0f : -1.0f);
  return {{x, 0, 76.0f - 14.0f * static_cast<float>(n / 2)},
          {x < street ? 1.0f : -1.0f, 0, 0},
          {0, 0, 1}};
}

std::vector<engine::Transform*> Wheels(engine::Engine& e, engine::Transform& body, float half_w,
                                       float z0, float z1, float radius) {
  static const MaterialRef rubber = Mat("Tyre", palette::kRubber);
  std::vector<engine::Transform*> out;
  for (int i = 0; i < 6; ++i) {
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    const float z = z0 + (z1 - z0) * static_cast<float>(i / 2) / 2.0f;
    // The wheel's own X axis is its axle: the cylinder lies along it.
    auto& axle = Node(e, "Wheel" + std::to_string(i), &body, {side * half_w, radius, z});
    Shape(e, "Tyre", &axle.transform(), {}, {radius * 2, 0.3f, radius * 2}, rubber,
          engine::Mesh::kCylinder)
        .transform()
        .set_localEulerAngles({0, 0, 90});
    out.push_back(&axle.transform());
  }
  return out;
}

TruckAI& Truck(engine::Engine& e) {
  auto& truck = e.CreateObject("Truck");
  truck.set_tag("Player");
  truck.transform().set_position({4.0f, 0, 16.0f});
  auto* t = &truck.transform();
  Shape(e, "Cab", t, {0, 1.3f, 1.6f}, {2.0f, 1.5f, 1.3f}, Mat("TruckCab", palette::kSafetyYellow));
  Shape(e, "Windscreen", t, {0, 1.6f, 2.27f}, {1.7f, 0.6f, 0.05f},
        Mat("Glass", {0.6f, 0.8f, 0.95f, 1}));
  Shape(e, "Chassis", t, {0, 0.6f, 0}, {2.0f, 0.3f, 4.6f}, Mat("Chassis", palette::kRubber));
  Shape(e, "Bed", t, {0, 1.2f, -0.7f}, {2.1f, 0.9f, 2.8f}, Mat("TruckBed", palette::kOrange));
  Shape(e, "Load", t, {0, 1.7f, -0.7f}, {1.8f, 0.3f, 2.5f}, Mat("TruckLoad", palette::kSoil));
  auto& ai = truck.AddComponent<TruckAI>();
  ai.tyre = Wheels(e, *t, 1.05f, -1.6f, 1.6f, 0.45f);
  auto& agent = truck.AddComponent<engine::NavMeshAgent>();
  agent.speed = 0;
  agent.acceleration = 30.0f;
  agent.angularSpeed = 360.0f;
  agent.radius = 1.2f;
  // Arrival is "within stopping distance and standing": a metre and a half off the stop.
  agent.stoppingDistance = 1.5f;
  truck.AddComponent<engine::AudioSource>();
  return ai;
}

std::shared_ptr<engine::AnimatorController> BuilderController() {
  static auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->parameters = {"hammer"};
    // Idle looks for cubes once a second; a hammer stroke is 0.6 s, so three strokes take
    // 1.8 s, longer than a part's one-second flight.
    c->states = {
        {"Idle", engine::AnimationClip::Make(
                     "idle", 1.0f, true, {{0.3f, "MoveCubes"}, {0.9f, "CheckHammeringCondition"}})},
        {"Hammer", engine::AnimationClip::Make(
                       "hammer", 0.6f, true,
                       {{0.25f, "PlayHammerSound"}, {0.55f, "CheckHammeringCondition"}})}};
    c->transitions = {{0, 1, {{"hammer", true}}, false}, {1, 0, {{"hammer", false}}, true}};
    return c;
  }();
  return controller;
}

BuildingAI& Building(engine::Engine& e, int i, engine::Transform*& parking) {
  static const MaterialRef glass = Mat("WindowGlass", {0.55f, 0.75f, 0.92f, 1}, "window");
  static const MaterialRef door = Mat("Door", {0.45f, 0.28f, 0.16f, 1});
  static const MaterialRef table_m = Mat("Table", palette::kWood);
  static const MaterialRef cube_m = Mat("Cube", palette::kSoil);
  static const auto hammer_sound = engine::AudioClip::Make("hammer", 0.15f);
  // Later towns build the same designs in colours of their own.
  const BuildingDesign d = Design(i, e.prefs().GetInt(keys::kTownCount, keys::kTownCountDefault));
  const Plot plot = TownPlot(i, d);
  const Vec3 origin = plot.origin, to = plot.toward, along = plot.along;
  // How far the building reaches towards its street.
  const float reach = to.x != 0 ? d.width / 2 : d.depth / 2;

  auto& b = Node(e, d.name, nullptr, origin);
  auto* bt = &b.transform();
  auto& ai = b.AddComponent<BuildingAI>();
  const MaterialRef wall = Mat(d.name + "Wall", d.wall, i >= 3 ? "bricks" : "");
  const MaterialRef roof = Mat(d.name + "Roof", d.roof, d.floors <= 2 ? "roof" : "");
  auto part_material = [&](PartKind k) {
    switch (k) {
      case PartKind::kWindow:
        return glass;
      case PartKind::kDoor:
        return door;
      case PartKind::kRoof:
      case PartKind::kChimney:
        return roof;
      default:
        return wall;
    }
  };
  // The work table stands between the building and its street, towards the pit.
  const Vec3 table_at = to * (reach + 1.5f) - along * 1.0f;
  Shape(e, "Table", bt, table_at + Vec3{0, 0.45f, 0},
        to.x != 0 ? Vec3{1.8f, 0.9f, 1.0f} : Vec3{1.0f, 0.9f, 1.8f}, table_m);
  ai.posOnTable = &Node(e, "WorkSpot", bt, table_at + Vec3{0, 1.15f, 0.0f}).transform();
  ai.defaultCubePosOnTable =
      &Node(e, "StackSpot", bt, table_at + to * 0.6f + along * 0.2f + Vec3{0, 1.15f, 0})
           .transform();
  ai.defaultCubePosOnTable->set_localScale({0.5f, 0.5f, 0.5f});
  auto& ref =
      Shape(e, "ReferenceCube", bt, table_at + Vec3{0, 1.15f, 0}, {0.5f, 0.5f, 0.5f}, cube_m);
  ai.cubes.push_back(&ref.transform());
  ai.cubesParent = &Node(e, "Cubes", bt).transform();
  // Delivered cubes are copied from here: just under the ground at the drop-off, so they rise
  // out of the truck's unloading spot.
  ai.gbCube = &Shape(e, "CubeTemplate", bt, table_at + to * 1.5f - along * 1.5f + Vec3{0, -1.0f, 0},
                     {0.5f, 0.5f, 0.5f}, cube_m);

  // The parts alone under one node, what stands of them under another within it (settled at
  // every landing); once the building stands, the whole node is settled and drawn as one piece.
  ai.parts = &Node(e, "Parts", bt).transform();
  ai.built = &Node(e, "Built", ai.parts).transform();
  for (size_t k = 0; k < d.parts.size(); ++k) {
    const PartSpec& p = d.parts[k];
    auto& fixed = Shape(e, p.name, ai.built, p.position, p.scale, part_material(p.kind), p.mesh);
    fixed.transform().set_localEulerAngles(p.euler);
    fixed.GetComponent<engine::MeshRenderer>()->set_enabled(false);
    ai.partPos.push_back(&fixed.transform());
    // Its flying twin shows up small beside the table and grows with every stroke.
    auto& flying = Shape(e, p.name + "Flying", ai.parts,
                         table_at - to * 0.2f + along * 0.9f + Vec3{0, 1.6f, 0}, {0.2f, 0.2f, 0.2f},
                         part_material(p.kind), p.mesh);
    flying.SetActive(false);
    ai.partToBePlaced.push_back(&flying.transform());
  }

  auto& worker = Node(e, "Builder", bt, table_at + along * 0.9f);
  // Facing back along the street, over the table.
  worker.transform().set_localEulerAngles({0, along.z != 0 ? 180.0f : -90.0f, 0});
  Figure(e, worker.transform(), {0.95f, 0.55f, 0.15f, 1}, palette::kWhite, "hammer");
  auto& anim = worker.AddComponent<engine::Animator>();
  anim.controller = BuilderController();
  auto& src = worker.AddComponent<engine::AudioSource>();
  src.volume = 0.5f;
  auto& w = worker.AddComponent<WorkerAI>();
  w.audioSource = &src;
  w.hammeringSound = hammer_sound;
  w.buildingAI = &ai;
  ai.worker = &worker.transform();

  // The truck parks on the street in front of the table.
  auto& spot = Node(e, "Site" + std::to_string(i) + "Parking", nullptr,
                    origin + table_at + to * 3.0f - along * 1.5f);
  parking = &spot.transform();

  b.SetActive(i == 0);  // the build site shows the rest as construction reaches them
  return ai;
}

// The points a bulldozer drives around an area: a loop just outside the pit.
Vec3 RingPoint(int area, int k, bool reverse) {
  const float t = static_cast<float>(reverse ? 61 - k : k) / 62.0f;
  const float hw = kPitWidth / 2 + 1.4f, hd = kPitDepth / 2 + 1.4f;
  const float perimeter = 4 * hw + 4 * hd;
  float s = std::fmod(t * perimeter + static_cast<float>(area) * 1.3f, perimeter);
  Vec3 p;
  if (s < 2 * hw) {
    p = {-hw + s, 0, -hd};
  } else if ((s -= 2 * hw) < 2 * hd) {
    p = {hw, 0, -hd + s};
  } else if ((s -= 2 * hd) < 2 * hw) {
    p = {hw - s, 0, hd};
  } else {
    s -= 2 * hw;
    p = {-hw, 0, hd - s};
  }
  return {kPitCentreX + p.x, 0, kPitCentreZ + p.z};
}

void Bulldozer(engine::Engine& e, int n, const DigManager& dm) {
  auto& dozer = e.CreateObject("Bulldozer" + std::to_string(n));
  dozer.transform().set_position(RingPoint(0, n * 31, n == 1));
  auto* t = &dozer.transform();
  const MaterialRef paint = Mat("DozerPaint", n == 0 ? palette::kSafetyYellow : palette::kOrange);
  Shape(e, "Body", t, {0, 1.1f, 0}, {1.8f, 1.0f, 2.6f}, paint);
  Shape(e, "Cabin", t, {0, 2.0f, -0.3f}, {1.3f, 0.9f, 1.2f},
        Mat("DozerGlass", {0.5f, 0.7f, 0.85f, 1}));
  Shape(e, "Blade", t, {0, 0.6f, 1.7f}, {2.4f, 0.9f, 0.2f}, Mat("Blade", palette::kSteel));
  auto& ai = dozer.AddComponent<BulldozerAI>();
  for (int k = 0; k < 2; ++k) {
    // Each track has its own material so that its texture offset is its own.
    auto& track = Shape(e, k == 0 ? "TrackL" : "TrackR", t, {k == 0 ? -0.95f : 0.95f, 0.45f, 0},
                        {0.45f, 0.8f, 2.9f}, Mat("Track", {0.34f, 0.34f, 0.36f, 1}, "tracks"));
    ai.rend.push_back(track.GetComponent<engine::MeshRenderer>());
  }
  ai.tyre = Wheels(e, *t, 0.7f, -1.1f, 1.1f, 0.3f);
  auto& fx = Node(e, "DozerDust", t, {0, 0.3f, 1.9f});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 8;
  ai.diggingEffect = &fx.AddComponent<engine::ParticleRenderer>();
  auto& trigger = dozer.AddComponent<engine::BoxCollider>();
  trigger.isTrigger = true;
  trigger.size = {2.4f, 2.0f, 3.2f};
  trigger.center = {0, 1, 0};
  // Its own list of the dig areas: each carries the area's ground material and 62 points.
  auto& areas = Node(e, "DozerAreas" + std::to_string(n));
  areas.SetActive(false);  // layout only
  for (int a = 0; a < kAreaCount; ++a) {
    auto& area = Node(e, "Area" + std::to_string(a), &areas.transform());
    auto& r = area.AddComponent<engine::MeshRenderer>();
    r.material = dm.digAreas[static_cast<size_t>(a)]
                     .diggingArea->GetComponent<engine::MeshRenderer>()
                     ->material;
    r.set_enabled(false);
    for (int k = 0; k < 62; ++k)
      Node(e, "Point" + std::to_string(k), &area.transform(), RingPoint(a, k, n == 1));
    ai.digAreas.push_back(&area.transform());
  }
  ai.digTargets.assign(62, nullptr);
  auto& agent = dozer.AddComponent<engine::NavMeshAgent>();
  agent.speed = 2.2f;
  agent.acceleration = 4.0f;
  agent.angularSpeed = 120.0f;
  agent.stoppingDistance = 0.5f;
  agent.radius = 1.0f;
}

}  // namespace

BuildManager& BuildSite(engine::Engine& e, DigManager& dm) {
  static const MaterialRef road = Mat("Road", palette::kRoad);
  static const MaterialRef stripe = Mat("RoadStripe", palette::kWhite);
  // The streets, each with its centre line: the first from the pit to the cross street, the
  // cross street, and the two side streets running back from it.
  struct Street {
    Vec3 from, to;
  };
  const Street streets[] = {
      {{0, 0, 14}, {0, 0, kCrossStreetZ + 3}},
      {{-kSideStreetX - 3, 0, kCrossStreetZ}, {kSideStreetX + 3, 0, kCrossStreetZ}},
      {{-kSideStreetX, 0, 12}, {-kSideStreetX, 0, kCrossStreetZ - 3}},
      {{kSideStreetX, 0, 12}, {kSideStreetX, 0, kCrossStreetZ - 3}}};
  for (const Street& st : streets) {
    const Vec3 d = st.to - st.from;
    const bool along_z = d.z != 0;
    const float length = along_z ? d.z : d.x;
    const Vec3 mid = Vec3::Lerp(st.from, st.to, 0.5f);
    Shape(e, "Street", nullptr, mid + Vec3{0, 0.01f, 0},
          along_z ? Vec3{6, 1, length} : Vec3{length, 1, 6}, road, engine::Mesh::kPlane);
    const int stripes = static_cast<int>(length / 4.0f);
    for (int k = 0; k < stripes; ++k) {
      const Vec3 at = st.from + d * ((static_cast<float>(k) + 0.5f) / static_cast<float>(stripes));
      Shape(e, "Stripe", nullptr, at + Vec3{0, 0.02f, 0},
            along_z ? Vec3{0.2f, 1, 1.6f} : Vec3{1.6f, 1, 0.2f}, stripe, engine::Mesh::kPlane);
    }
  }

  // The truck's way: the streets, so that it never drives through a building. Laid edge to edge
  // on the ground with the dig site's apron (which reaches z = 18), none over another, so that
  // the walkable surface stays a few large pieces.
  const float cross_near = kCrossStreetZ - 3, side_start = 12;
  const struct {
    Vec3 centre, size;
  } ways[] = {{{0, 0, (18 + cross_near) / 2}, {6, 1, cross_near - 18}},
              {{0, 0, kCrossStreetZ}, {2 * (kSideStreetX + 3), 1, 6}},
              {{-kSideStreetX, 0, (side_start + cross_near) / 2}, {6, 1, cross_near - side_start}},
              {{kSideStreetX, 0, (side_start + cross_near) / 2}, {6, 1, cross_near - side_start}}};
  for (const auto& way : ways) {
    auto& w = Node(e, "StreetWay", nullptr, way.centre);
    w.transform().set_localScale(way.size);
    w.AddComponent<engine::NavGround>();
  }

  auto& manager = e.CreateObject("BuildSite").AddComponent<BuildManager>();
  TruckAI& truck = Truck(e);
  manager.trucks = &truck.transform();
  for (int i = 0; i < kBuildingCount; ++i) {
    engine::Transform* parking = nullptr;
    BuildingAI& b = Building(e, i, parking);
    manager.building.push_back(&b.transform());
    manager.buildingParkingPos.push_back(parking);
    truck.siteParking.push_back(parking);
  }
  for (int n = 0; n < 2; ++n) Bulldozer(e, n, dm);

  // A conveyor belt along the near edge of the pit; W/S (the "Vertical" axis) runs it.
  const float belt_z = kPitCentreZ - kPitDepth / 2 - 3.2f;
  auto& belt = Shape(e, "Conveyor", nullptr, {kPitCentreX, 0.65f, belt_z}, {8.0f, 0.1f, 1.0f},
                     Mat("Belt", {0.36f, 0.36f, 0.38f, 1}, "tracks"));
  belt.transform().set_eulerAngles({0, 90, 0});
  belt.transform().set_localScale({1.0f, 0.1f, 8.0f});
  belt.AddComponent<OffSetMoving>();
  Shape(e, "ConveyorFrame", nullptr, {kPitCentreX, 0.3f, belt_z}, {8.2f, 0.6f, 1.2f},
        Mat("BeltFrame", palette::kSteel));
  return manager;
}

}  // namespace content
