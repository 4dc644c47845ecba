/*
 * Computes each building from its index alone. Design clamps the index and passes it to one of two
 * generators, which take size, colours and style from index arithmetic and constant tables, then
 * append parts floor by floor before adding the roof and trim. There is no randomness and no
 * changing state, so the same index gives the same parts in the same order on every call. Any edit
 * to a table, a formula or the order of the add calls therefore changes buildings that already
 * exist. Title reads the same name tables without building a design.
 */
#include "content/buildings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace content {

namespace {

// A storey measures 2.8 from slab to slab. The walls take what the slab leaves, 2.8 - 0.25 = 2.55,
// so changing either value moves walls, windows and roofs together.
constexpr float kFloorHeight = 2.8f;
constexpr float kSlab = 0.25f;
constexpr float kWall = 0.22f;

// Each word is used twice: in the design's name, such as Building7PostOffice, under which progress
// is saved, and in Title, which splits it at the capitals. Renaming or reordering an entry cuts a
// building off from its saved part count.
const char* const kNames[kFirstStreetCount] = {"Hut",        "Cabin",  "Cottage",    "TownHouse",
                                               "CornerShop", "Bakery", "Apartments", "PostOffice",
                                               "Library",    "Hotel",  "Offices",    "Tower"};

const engine::Color kWalls[kFirstStreetCount] = {
    {0.80f, 0.62f, 0.42f, 1}, {0.72f, 0.50f, 0.34f, 1}, {0.93f, 0.88f, 0.76f, 1},
    {0.78f, 0.42f, 0.36f, 1}, {0.55f, 0.68f, 0.80f, 1}, {0.95f, 0.80f, 0.55f, 1},
    {0.86f, 0.86f, 0.82f, 1}, {0.70f, 0.30f, 0.28f, 1}, {0.62f, 0.66f, 0.55f, 1},
    {0.90f, 0.75f, 0.62f, 1}, {0.60f, 0.64f, 0.70f, 1}, {0.82f, 0.84f, 0.88f, 1}};

const engine::Color kRoofs[kFirstStreetCount] = {
    {0.50f, 0.30f, 0.20f, 1}, {0.35f, 0.25f, 0.20f, 1}, {0.70f, 0.25f, 0.20f, 1},
    {0.30f, 0.32f, 0.38f, 1}, {0.25f, 0.40f, 0.55f, 1}, {0.65f, 0.30f, 0.22f, 1},
    {0.35f, 0.35f, 0.38f, 1}, {0.28f, 0.28f, 0.30f, 1}, {0.30f, 0.42f, 0.30f, 1},
    {0.55f, 0.22f, 0.20f, 1}, {0.25f, 0.27f, 0.32f, 1}, {0.20f, 0.22f, 0.26f, 1}};

// Declared ahead because Design calls them before their bodies appear. Both index the tables
// without a check and rely on Design having clamped the index.
BuildingDesign FirstStreetDesign(int i);
BuildingDesign TownDesign(int i);

}  // namespace

BuildingDesign Design(int index) {
  // An index outside the town gets the nearest end: -1 gives building 0, and 42 or more gives
  // building 41.
  const int i = index < 0 ? 0 : (index >= kBuildingCount ? kBuildingCount - 1 : index);
  return i < kFirstStreetCount ? FirstStreetDesign(i) : TownDesign(i);
}

namespace {

BuildingDesign FirstStreetDesign(int i) {
  BuildingDesign d;
  d.name = std::string("Building") + std::to_string(i) + kNames[i];
  // Two neighbours share each height: buildings 0 and 1 have one floor, 10 and 11 have six.
  d.floors = 1 + i / 2;
  d.width = 4.0f + 0.4f * static_cast<float>(i);
  d.depth = 3.6f + 0.25f * static_cast<float>(i % 4);
  d.wall = kWalls[i];
  d.roof = kRoofs[i];
  // The count is even, so front and back get equal shares: 2 for buildings 0 to 2, rising to 8 for
  // 9 to 11.
  const int windows_per_floor = 2 + (i / 3) * 2;  // on the street side and the back
  const float w = d.width, dp = d.depth;
  auto add = [&](std::string name, PartKind k, engine::Mesh m, engine::Vec3 p, engine::Vec3 s,
                 engine::Vec3 e = {}) {
    // PartSpec holds the rotation before the scale, while this helper takes the scale first so
    // that unrotated parts can leave the rotation out. Keep the swap when adding fields.
    d.parts.push_back({std::move(name), k, m, p, e, s});
  };
  for (int f = 0; f < d.floors; ++f) {
    const float y0 = static_cast<float>(f) * kFloorHeight;
    const std::string fl = "F" + std::to_string(f);
    // The slab is 0.3 larger than the wall lines, so it sticks out 0.15 on each side, just past
    // the walls' outer faces at 0.11.
    add(fl + "Slab", PartKind::kSlab, engine::Mesh::kBox, {0, y0 + kSlab / 2, 0},
        {w + 0.3f, kSlab, dp + 0.3f});
    // Positions are centres: the wall's middle lies 0.25 + 2.55 / 2 = 1.525 above the floor's
    // base, so it stands on its slab and meets the next one.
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
      // Even numbers go to the street side and odd ones to the back, so windows 0 and 1 share slot
      // 0.
      const bool back = k % 2 == 1;
      const int slot = k / 2;
      const int per_side = (windows_per_floor + 1) / 2;
      // Centres the window in its equal share of the width. Building 6 is 6.4 wide with three a
      // side, giving x = -2.13, 0 and 2.13. On the ground floor the middle front one then moves to
      // 1.0, putting its edge at 0.6, clear of the door's edge at 0.45.
      float x = -w / 2 + w * (static_cast<float>(slot) + 0.5f) / static_cast<float>(per_side);
      // Keep the ground floor's street-side windows clear of the door.
      if (f == 0 && !back && x > -0.9f && x < 0.9f) x += x < 0 ? -1.0f : 1.0f;
      // A centre 0.14 off the wall line with a thickness of 0.08 spans 0.10 to 0.18. The wall's
      // face is at 0.11, so the pane is slightly sunk in and still stands out.
      add(fl + "Window" + std::to_string(k), PartKind::kWindow, engine::Mesh::kBox,
          {x, wy + 0.15f, back ? dp / 2 + 0.14f : -dp / 2 - 0.14f}, {0.8f, 1.0f, 0.08f});
    }
  }
  const float top = static_cast<float>(d.floors) * kFloorHeight;
  // Only buildings 0 to 3 are this low.
  if (d.floors <= 2) {
    // A pitched roof of two halves.
    const float half = dp / 2 + 0.4f;
    // The halves tilt in opposite directions and are each shifted 0.1 towards the middle, so they
    // overlap at the ridge instead of leaving a slit.
    add("RoofFront", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.75f, -half / 2 + 0.1f},
        {w + 0.6f, 0.18f, half * 1.15f}, {-32, 0, 0});
    add("RoofBack", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.75f, half / 2 - 0.1f},
        {w + 0.6f, 0.18f, half * 1.15f}, {32, 0, 0});
  } else {
    // A flat roof with a parapet and a plant room.
    add("Roof", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.15f, 0},
        {w + 0.4f, 0.3f, dp + 0.4f});
    // Only the street edge gets a parapet; its outer face is flush with the roof slab's edge, dp /
    // 2 + 0.2 from the centre.
    add("Parapet", PartKind::kRoof, engine::Mesh::kBox, {0, top + 0.5f, -dp / 2 - 0.1f},
        {w + 0.4f, 0.5f, 0.2f});
  }
  // From index 6 on there are at least four floors, so the roof here is flat. The plant room's
  // underside is at top + 0.3, the roof slab's upper face.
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

// --- the rest of the town ---

const char* const kTownNames[kBuildingCount - kFirstStreetCount] = {
    "Cafe",        "Florist",    "Bookshop", "Pharmacy", "Diner",       "Toyshop",
    "Bistro",      "Laundry",    "Gallery",  "Clinic",   "Bank",        "School",
    "FireStation", "Police",     "Market",   "Cinema",   "Museum",      "Theatre",
    "Gym",         "Hostel",     "Studio",   "Chapel",   "Observatory", "TownHall",
    "Mall",        "Residences", "Plaza",    "Exchange", "Skyline",     "Spire"};

// Roofs and fronts that set the buildings apart.
enum class Roof { kPitched, kFlat, kDome, kSpire, kSawtooth, kStepped, kClock };
// TownDesign casts a number from 0 to 4 to this type, so the order decides which building gets
// which front. A sixth value would not be picked until the modulus there changes too.
enum class Front { kPlain, kColumns, kBalconies, kAwning, kShopWindow };

// TownDesign wraps its index with a literal 12 here and a literal 8 for the roofs; keep those
// equal to the table lengths when adding or removing colours.
const engine::Color kTownWalls[] = {
    {0.93f, 0.83f, 0.62f, 1}, {0.66f, 0.78f, 0.70f, 1}, {0.85f, 0.55f, 0.45f, 1},
    {0.74f, 0.72f, 0.86f, 1}, {0.96f, 0.94f, 0.88f, 1}, {0.58f, 0.70f, 0.84f, 1},
    {0.88f, 0.70f, 0.40f, 1}, {0.72f, 0.40f, 0.36f, 1}, {0.80f, 0.82f, 0.76f, 1},
    {0.50f, 0.56f, 0.64f, 1}, {0.95f, 0.72f, 0.74f, 1}, {0.62f, 0.58f, 0.50f, 1}};
const engine::Color kTownRoofs[] = {{0.22f, 0.45f, 0.40f, 1}, {0.62f, 0.22f, 0.18f, 1},
                                    {0.25f, 0.28f, 0.36f, 1}, {0.78f, 0.60f, 0.22f, 1},
                                    {0.40f, 0.30f, 0.50f, 1}, {0.30f, 0.33f, 0.30f, 1},
                                    {0.55f, 0.35f, 0.20f, 1}, {0.20f, 0.38f, 0.60f, 1}};

BuildingDesign TownDesign(int i) {
  BuildingDesign d;
  const int k = i - kFirstStreetCount;  // 0 to 29
  d.name = std::string("Building") + std::to_string(i) + kTownNames[k];
  // They grow along the way: four storeys at first, thirteen for the last towers.
  d.floors = 4 + k / 3;
  // Stepping by 7 modulo 9 visits all nine widths, 5.0 to 9.0, before one repeats, so neighbours
  // differ clearly: 5.0, then 8.5, then 7.5.
  d.width = 5.0f + 0.5f * static_cast<float>((k * 7) % 9);
  d.depth = 4.2f + 0.4f * static_cast<float>((k * 5) % 5);
  // Steps of 5 through twelve walls and 3 through eight roofs share no factor with the lengths, so
  // every colour comes up before a repeat.
  d.wall = kTownWalls[(k * 5) % 12];
  d.roof = kTownRoofs[(k * 3) % 8];
  // Roofs repeat every seven buildings and fronts follow another rhythm, which varies the
  // pairings. Building 17 has k = 5: a stepped roof, and (2 + 5) % 5 = 2, balconies.
  const Roof roof = static_cast<Roof>(k % 7);
  const Front front = static_cast<Front>((k / 2 + k) % 5);
  const float w = d.width, dp = d.depth;
  auto add = [&](std::string name, PartKind kind, engine::Mesh m, engine::Vec3 p, engine::Vec3 sc,
                 engine::Vec3 e = {}) {
    d.parts.push_back({std::move(name), kind, m, p, e, sc});
  };
  // One window for each full 1.4 of width: 5.0 gives 3 and 9.0 gives 6.
  const int across = std::max(2, static_cast<int>(w / 1.4f));  // windows on the front and back
  const int along = std::max(1, static_cast<int>(dp / 1.8f));  // and on each side
  const bool stepped = roof == Roof::kStepped;
  for (int f = 0; f < d.floors; ++f) {
    // A stepped building's top two floors stand back from the street.
    const bool top = stepped && f >= d.floors - 2;
    // Building 17 is 9.0 wide with five floors, so floors 3 and 4 shrink to 6.3. Parts stay
    // centred, so they stand back on all four sides.
    const float fw = top ? w * 0.7f : w, fd = top ? dp * 0.75f : dp;
    const float y0 = static_cast<float>(f) * kFloorHeight;
    const std::string fl = "F" + std::to_string(f);
    add(fl + "Slab", PartKind::kSlab, engine::Mesh::kBox, {0, y0 + kSlab / 2, 0},
        {fw + 0.3f, kSlab, fd + 0.3f});
    const float wy = y0 + kSlab + (kFloorHeight - kSlab) / 2, wh = kFloorHeight - kSlab;
    add(fl + "WallFront", PartKind::kWall, engine::Mesh::kBox, {0, wy, -fd / 2}, {fw, wh, kWall});
    add(fl + "WallBack", PartKind::kWall, engine::Mesh::kBox, {0, wy, fd / 2}, {fw, wh, kWall});
    add(fl + "WallLeft", PartKind::kWall, engine::Mesh::kBox, {-fw / 2, wy, 0}, {kWall, wh, fd});
    add(fl + "WallRight", PartKind::kWall, engine::Mesh::kBox, {fw / 2, wy, 0}, {kWall, wh, fd});
    if (f == 0) {
      add("Door", PartKind::kDoor, engine::Mesh::kBox, {0, y0 + kSlab + 1.0f, -fd / 2 - 0.14f},
          {1.1f, 2.0f, 0.08f});
      // Whatever the width, each pane runs from 1.15 off the centre, past the door's edge at 0.55,
      // to 0.25 short of the wall's end.
      if (front == Front::kShopWindow)
        for (float side : {-1.0f, 1.0f})
          add(side < 0 ? "ShopWindowL" : "ShopWindowR", PartKind::kWindow, engine::Mesh::kBox,
              {side * (fw / 4 + 0.45f), wy - 0.1f, -fd / 2 - 0.14f}, {fw / 2 - 1.4f, 1.7f, 0.08f});
    }
    const int fa = top ? std::max(2, across - 1) : across;
    for (int n = 0; n < fa; ++n) {
      const float x = -fw / 2 + fw * (static_cast<float>(n) + 0.5f) / static_cast<float>(fa);
      // Unlike on the first street, a front window near the door is left out, not moved; the back
      // keeps its full row.
      const bool by_door = f == 0 && x > -1.0f && x < 1.0f;
      if (!(f == 0 && front == Front::kShopWindow) && !by_door)
        add(fl + "WindowF" + std::to_string(n), PartKind::kWindow, engine::Mesh::kBox,
            {x, wy + 0.15f, -fd / 2 - 0.14f}, {0.8f, 1.1f, 0.08f});
      add(fl + "WindowB" + std::to_string(n), PartKind::kWindow, engine::Mesh::kBox,
          {x, wy + 0.15f, fd / 2 + 0.14f}, {0.8f, 1.1f, 0.08f});
    }
    for (int n = 0; n < along; ++n) {
      const float z = -fd / 2 + fd * (static_cast<float>(n) + 0.5f) / static_cast<float>(along);
      for (float side : {-1.0f, 1.0f})
        add(fl + (side < 0 ? "WindowL" : "WindowR") + std::to_string(n), PartKind::kWindow,
            engine::Mesh::kBox, {side * (fw / 2 + 0.14f), wy + 0.15f, z}, {0.08f, 1.1f, 0.8f});
    }
    // Set-back floors get none, so building 17 has balconies on floors 1 and 2 only.
    if (front == Front::kBalconies && f > 0 && !top)
      add(fl + "Balcony", PartKind::kSlab, engine::Mesh::kBox, {0, y0 + 0.1f, -fd / 2 - 0.6f},
          {fw * 0.6f, 0.15f, 1.0f});
  }
  // Dividing by 3 puts the first and last of the four columns 0.4 in from the ends: -2.1, -0.7,
  // 0.7 and 2.1 for a width of 5.0.
  if (front == Front::kColumns)
    for (int n = 0; n < 4; ++n)
      add("Column" + std::to_string(n), PartKind::kChimney, engine::Mesh::kCylinder,
          {-w / 2 + 0.4f + (w - 0.8f) * static_cast<float>(n) / 3.0f, kFloorHeight / 2,
           -dp / 2 - 0.9f},
          {0.35f, kFloorHeight, 0.35f});
  if (front == Front::kColumns)
    add("Portico", PartKind::kRoof, engine::Mesh::kBox, {0, kFloorHeight + 0.1f, -dp / 2 - 0.6f},
        {w + 0.2f, 0.25f, 1.5f});
  if (front == Front::kAwning)
    add("Awning", PartKind::kRoof, engine::Mesh::kWedge, {0, 2.6f, -dp / 2 - 0.7f},
        {w * 0.8f, 0.5f, 1.2f}, {0, 180, 0});

  const float top_y = static_cast<float>(d.floors) * kFloorHeight;
  // The roof must fit the floor beneath it, so a stepped building uses the reduced size, with the
  // same factors as in the floor loop.
  const float tw = stepped ? w * 0.7f : w, td = stepped ? dp * 0.75f : dp;
  switch (roof) {
    case Roof::kPitched:
      add("Roof", PartKind::kRoof, engine::Mesh::kWedge, {0, top_y + 0.9f, 0},
          {tw + 0.5f, 1.8f, td + 0.5f});
      add("Chimney", PartKind::kChimney, engine::Mesh::kBox, {tw / 3, top_y + 1.6f, td / 4},
          {0.5f, 1.4f, 0.5f});
      break;
    case Roof::kDome:
      add("Roof", PartKind::kSlab, engine::Mesh::kBox, {0, top_y + 0.15f, 0},
          {tw + 0.4f, 0.3f, td + 0.4f});
      add("Drum", PartKind::kWall, engine::Mesh::kCylinder, {0, top_y + 0.8f, 0},
          {std::min(tw, td) * 0.7f, 1.0f, std::min(tw, td) * 0.7f});
      // Centred at the drum's top with the drum's width, so the lower half is hidden and the upper
      // half shows as the dome.
      add("Dome", PartKind::kRoof, engine::Mesh::kSphere, {0, top_y + 1.3f, 0},
          {std::min(tw, td) * 0.7f, std::min(tw, td) * 0.6f, std::min(tw, td) * 0.7f});
      break;
    case Roof::kSpire:
    case Roof::kClock: {
      add("Roof", PartKind::kSlab, engine::Mesh::kBox, {0, top_y + 0.15f, 0},
          {tw + 0.4f, 0.3f, td + 0.4f});
      const float s = std::min(tw, td) * 0.45f;
      add("Tower", PartKind::kWall, engine::Mesh::kBox, {0, top_y + 1.6f, 0}, {s, 2.8f, s});
      if (roof == Roof::kClock)
        add("ClockFace", PartKind::kWindow, engine::Mesh::kCylinder,
            {0, top_y + 2.2f, -s / 2 - 0.05f}, {s * 0.7f, 0.08f, s * 0.7f}, {90, 0, 0});
      add("Spire", PartKind::kRoof, engine::Mesh::kCone, {0, top_y + 4.2f, 0},
          {s * 1.2f, roof == Roof::kSpire ? 4.0f : 2.2f, s * 1.2f});
      break;
    }
    case Roof::kSawtooth:
      for (int n = 0; n < 3; ++n)
        add("RoofTooth" + std::to_string(n), PartKind::kRoof, engine::Mesh::kWedge,
            {0, top_y + 0.6f, -td / 2 + td * (static_cast<float>(n) + 0.5f) / 3.0f},
            {tw + 0.3f, 1.2f, td / 3.0f}, {0, 90, 0});
      break;
    case Roof::kFlat:
    case Roof::kStepped:
      add("Roof", PartKind::kRoof, engine::Mesh::kBox, {0, top_y + 0.15f, 0},
          {tw + 0.4f, 0.3f, td + 0.4f});
      add("Parapet", PartKind::kRoof, engine::Mesh::kBox, {0, top_y + 0.5f, -td / 2 - 0.1f},
          {tw + 0.4f, 0.5f, 0.2f});
      add("PlantRoom", PartKind::kRoof, engine::Mesh::kBox, {tw / 4, top_y + 0.9f, 0},
          {tw / 3, 1.2f, td / 2});
      break;
  }
  // Nine floors are reached at k = 15, so buildings 27 to 41 carry an antenna whatever their roof.
  if (d.floors >= 9)
    add("Antenna", PartKind::kChimney, engine::Mesh::kCylinder, {-tw / 3, top_y + 2.0f, td / 4},
        {0.12f, 3.2f, 0.12f});
  return d;
}

}  // namespace

std::string Title(int index) {
  // Clamped as in Design, so name and building agree for an index out of range.
  const int i = std::clamp(index, 0, kBuildingCount - 1);
  const std::string_view name =
      i < kFirstStreetCount ? kNames[i] : kTownNames[i - kFirstStreetCount];
  // "PostOffice" reads "Post Office": a space before each capital after the first letter.
  std::string words;
  for (size_t k = 0; k < name.size(); ++k) {
    // The cast matters: isupper is undefined for negative values, which a plain char can hold.
    if (k > 0 && std::isupper(static_cast<unsigned char>(name[k]))) words += ' ';
    words += name[k];
  }
  return words;
}

}  // namespace content
