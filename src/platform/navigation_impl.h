// What the two halves of navigation share: the surface built with Recast
// (navigation_build.cpp) and the agents moved by DetourCrowd over it (navigation.cpp). Private
// to the platform's navigation.
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <string>
#include <vector>

#include "platform/navigation.h"

namespace engine {

namespace nav {
inline constexpr unsigned short kWalkFlag = 1;  // the one area flag: walkable
}  // namespace nav

struct NavigationSystem::Impl {
  std::vector<NavGround*> grounds;
  std::vector<NavObstacle*> obstacles;
  std::vector<NavMeshAgent*> agents;  // registration order: the order of every pass
  bool dirty = true;
  size_t stepped = 0;
  std::vector<float> step_from;  // each agent's crowd position before this step (x, y, z)

  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  dtQueryFilter filter;
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};

  ~Impl() { Drop(); }

  bool built() const { return mesh != nullptr; }

  // Whether the agent is in the current crowd (a copied template carries stale indices).
  bool Owns(const NavMeshAgent& a) const {
    return crowd && a.placed_ && a.crowd_index_ >= 0 && a.crowd_index_ < capacity &&
           crowd->getAgent(a.crowd_index_)->active &&
           crowd->getAgent(a.crowd_index_)->params.userData == &a;
  }

  void Drop() {
    if (crowd) dtFreeCrowd(crowd);
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
    capacity = 0;
  }

  // Takes every agent out of the crowd; walks in progress are planned again later.
  void UnplaceAll() {
    for (NavMeshAgent* a : agents) NavigationSystem::UnplaceAgent(*a);
  }

  bool BuildMesh(const Settings& s, std::string* error);
  bool Nearest(const float* p, dtPolyRef* ref, float* out) const;
  dtCrowd* MakeCrowd(int cap);
  bool EnsureCapacity(int needed, Log& log);
  dtCrowdAgentParams Params(const NavMeshAgent& a) const;
  bool Place(NavMeshAgent& a, Log& log);
  void Plan(NavMeshAgent& a);
  void Arrive(NavMeshAgent& a, dtCrowdAgent* ag, const float* point);
  // Updates remaining_ from the agent's corners; returns true when it arrived there.
  bool Measure(NavMeshAgent& a, dtCrowdAgent* ag);
  // The same from given corners (the agent's position first, then the corners).
  bool Settle(NavMeshAgent& a, dtCrowdAgent* ag, const float* corners, const unsigned char* flags,
              int n);
  float FullRemaining(const NavMeshAgent& a) const;
  // What dtCrowd::update does to one agent under this crowd's settings (no neighbours, no
  // avoidance, no off-mesh links, the mesh unchanged since the path was planned), so that a
  // step touches only the agents that may move.
  void StepAgent(dtCrowdAgent* ag, float dt);
  // Whether every agent is in a state StepAgent covers (else the crowd steps them all).
  bool PlainStates() const;
  void WriteTransform(NavMeshAgent& a, float dt);
};

}  // namespace engine
