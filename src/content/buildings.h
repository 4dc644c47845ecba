// The town of buildings: the first street's twelve designs, from a small hut to a six-storey
// block, then thirty more over three further streets, growing from town houses to towers, each
// with its own roof, front and colours. A design is the ordered list of its parts (floors, walls,
// door, windows, roof and trim), bottom up, in build order.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace content {

enum class PartKind { kSlab, kWall, kDoor, kWindow, kRoof, kChimney };

struct PartSpec {
  std::string name;
  PartKind kind;
  engine::Mesh mesh;
  engine::Vec3 position;  // relative to the building's origin (ground centre)
  engine::Vec3 euler;
  engine::Vec3 scale;
};

inline constexpr int kFirstStreetCount =
    12;  // the original street; their names hold saved progress
inline constexpr int kBuildingCount = 42;

struct BuildingDesign {
  std::string name;  // unique: the saved part count is kept under it
  int floors;
  float width;  // x
  float depth;  // z
  std::vector<PartSpec> parts;
  engine::Color wall;
  engine::Color roof;
};

BuildingDesign Design(int index);
// The name a player reads for a building: its design's name in words ("Post Office").
std::string Title(int index);

}  // namespace content
