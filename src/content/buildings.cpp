#include "content/buildings.h"

namespace content {

namespace {

constexpr float kFloorHeight = 2.8f;
constexpr float kSlab = 0.25f;
constexpr float kWall = 0.22f;

const char* const kNames[kBuildingCount] = {
    "Hut",        "Cabin",     "Cottage",      "TownHouse",   "CornerShop", "Bakery",
    "Apartments", "PostOffice", "Library",     "Hotel",       "Offices",    "Tower"};

const engine::Color kWalls[kBuildingCount] = {
    {0.80f, 0.62f, 0.42f, 1}, {0.72f, 0.50f, 0.34f, 1}, {0.93f, 0.88f, 0.76f, 1},
    {0.78f, 0.42f, 0.36f, 1}, {0.55f, 0.68f, 0.80f, 1}, {0.95f, 0.80f, 0.55f, 1},
    {0.86f, 0.86f, 0.82f, 1}, {0.70f, 0.30f, 0.28f, 1}, {0.62f, 0.66f, 0.55f, 1},
    {0.90f, 0.75f, 0.62f, 1}, {0.60f, 0.64f, 0.70f, 1}, {0.82f, 0.84f, 0.88f, 1}};

const engine::Color kRoofs[kBuildingCount] = {
    {0.50f, 0.30f, 0.20f, 1}, {0.35f, 0.25f, 0.20f, 1}, {0.70f, 0.25f, 0.20f, 1},
    {0.30f, 0.32f, 0.38f, 1}, {0.25f, 0.40f, 0.55f, 1}, {0.65f, 0.30f, 0.22f, 1},
    {0.35f, 0.35f, 0.38f, 1}, {0.28f, 0.28f, 0.30f, 1}, {0.30f, 0.42f, 0.30f, 1},
    {0.55f, 0.22f, 0.20f, 1}, {0.25f, 0.27f, 0.32f, 1}, {0.20f, 0.22f, 0.26f, 1}};

}  // namespace

BuildingDesign Design(int index) {
  BuildingDesign d;
  const int i = index < 0 ? 0 : (index >= kBuildingCount ? kBuildingCount - 1 : index);
  d.name = std::string("Building") + std::to_string(i) + kNames[i];
  d.floors = 1 + i / 2;
  d.width = 4.0f + 0.4f * static_cast<float>(i);
  d.depth = 3.6f + 0.25f * static_cast<float>(i % 4);
  d.wall = kWalls[i];
  d.roof = kRoofs[i];
  const int windows_per_floor = 2 + (i / 3) * 2;  // on the street side and the back
  const float w = d.width, dp = d.depth;
  auto add = [&](std::string name, PartKind k, engine::Mesh m, engine::Vec3 p, engine::Vec3 s,
                 engine::Vec3 e = {}) {
    d.parts.push_back({std::move(name), k, m, p, e, s});
  };
  for (int f = 0; f < d.floors; ++f) {
    const float y0 = static_cast<float>(f) * kFloorHeight;
    const std::string fl = "F" + std::to_string(f);
    add(fl + "Slab", PartKind::kSlab, engine::Mesh::kBox, {0, y0 + kSlab / 2, 0},
        {w + 0.3f, kSlab, dp + 0.3f});
    const float wy = y0 + kSlab + (kFloorHeight - kSlab) / 2;
    const float wh = kFloorHeight - kSlab;
    // Walls: street side (-z), back (+z), left, right.
    add(fl + "WallFront", PartKind::kWall, engine::Mesh::kBox, {0, wy, -dp / 2}, {w, wh, kWall});
    add(fl + "WallBack", PartKind::kWall, engine::Mesh::kBox, {0, wy, dp / 2}, {w, wh, kWall});
    add(fl + "WallLeft", PartKind::kWall, engine::Mesh::kBox, {-w / 2, wy, 0}, {kWall, wh, dp});
    add(fl + "WallRight", PartKind::kWall, engine::Mesh::kBox, {w / 2, wy, 0}, {kWall, wh, dp});
    if (f == 0)
      add("Door", PartKind::kDoor, engine::Mesh::kBox, {0, y0 + kSlab + 1.0f, -dp / 2 - 0.14f},
          {0.9f, 2.0f, 0.08f});
    for (int k = 0; k < windows_per_floor; ++k) {
      const bool back = k % 2 == 1;
      const int slot = k / 2;
      const int per_side = (windows_per_floor + 1) / 2;
      float x = -w / 2 + w * (static_cast<float>(slot) + 0.5f) / static_cast<float>(per_side);
      // Keep the ground floor's street-side windows clear of the door.
      if (f == 0 && !back && x > -0.9f && x < 0.9f) x += x < 0 ? -1.0f : 1.0f;
      add(fl + "Window" + std::to_string(k), PartKind::kWindow, engine::Mesh::kBox,
          {x, wy + 0.15f, back ? dp / 2 + 0.14f : -dp / 2 - 0.14f}, {0.8f, 1.0f, 0.08f});
    }
  }
  const float top = static_cast<float>(d.floors) * kFloorHeight;
  if (d.floors <= 2) {
    // A pitched roof of two halves.
    const float half = dp / 2 + 0.4f;
    add("RoofFront", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.75f, -half / 2 + 0.1f},
        {w + 0.6f, 0.18f, half * 1.15f}, {-32, 0, 0});
    add("RoofBack", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.75f, half / 2 - 0.1f},
        {w + 0.6f, 0.18f, half * 1.15f}, {32, 0, 0});
  } else {
    // A flat roof with a parapet and a plant room.
    add("Roof", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.15f, 0},
        {w + 0.4f, 0.3f, dp + 0.4f});
    add("Parapet", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.5f, -dp / 2 - 0.1f},
        {w + 0.4f, 0.5f, 0.2f});
  }
  if (i >= 6) {
    add("PlantRoom", PartKind::kRoof, engine::Mesh::kBox, {w / 4, top + 0.9f, 0},
        {w / 3, 1.2f, dp / 2});
    add("Antenna", PartKind::kChimney, engine::Mesh::kCylinder, {-w / 3, top + 1.5f, dp / 4},
        {0.1f, 2.4f, 0.1f});
  } else {
    add("Chimney", PartKind::kChimney, engine::Mesh::kBox, {w / 3, top + 1.2f, dp / 4},
        {0.5f, 1.2f, 0.5f});
  }
  return d;
}

}  // namespace content
