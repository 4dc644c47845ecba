// Navigation: a walkable surface built with Recast from the scene's ground pieces and
// obstacles, and agents moved over it by DetourCrowd.
//
// Mark ground with NavGround (a flat box: the object's world position is its centre, its
// local scale x/z its size) and obstacles with NavObstacle (a box footprint the same way).
// The surface is built on the first frame that has agents after a scene load, or at once with
// NavigationSystem::Rebuild.
//
// Agents never push each other apart: several agents sent to one point all reach it. An
// agent that reaches its destination stops within its stopping distance, and its remaining
// distance then reads below it.
#pragma once

#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace engine {

class NavGround : public Component {
  ENGINE_COMPONENT(NavGround)
 public:
  void OnEnable() override;
  void OnDisable() override;
};

class NavObstacle : public Component {
  ENGINE_COMPONENT(NavObstacle)
 public:
  float height = 2.0f;
  void OnEnable() override;
  void OnDisable() override;
};

class NavMeshAgent : public Component {
  ENGINE_COMPONENT(NavMeshAgent)
 public:
  // Settings (change at any time; speed takes effect at once, also mid-walk).
  float speed = 3.5f;           // metres per second; 0 stands still at once
  float acceleration = 8.0f;    // metres per second squared
  float angularSpeed = 360.0f;  // degrees per second the object turns to face its motion
  float stoppingDistance = 0.0f;
  float radius = 0.3f;      // for the surface query only; agents do not push each other
  float baseOffset = 0.0f;  // height of the object's origin above the surface

  // Projects the point onto the surface and plans a path to it on the next navigation step.
  // The first request of a scene builds the surface if it is not built yet. Returns false only
  // when there is no surface at all; the request is then kept and planned once there is one.
  bool SetDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  // Distance left along the path; while a path is pending, the straight-line distance.
  float remainingDistance() const;
  bool pathPending() const { return path_pending_; }
  bool hasPath() const { return has_path_; }
  Vec3 velocity() const { return velocity_; }
  // Places the agent at a point on the surface without walking, and clears its path.
  void Warp(const Vec3& position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  Vec3 destination_{};
  Vec3 velocity_{};
  bool path_pending_ = false;
  bool has_path_ = false;
  float remaining_ = 0;
  int crowd_index_ = -1;  // index in the crowd, -1 when not in it
  bool placed_ = false;
  bool arrived_ = false;             // reached the end of its path and stopped there
  bool remaining_complete_ = false;  // remaining_ covers the whole path (else a lower bound)
  bool path_cut_ = false;            // the path was cut short by the search limits
  Vec3 position_{};                  // the agent's point on the surface
  Vec3 written_{};                   // what the last step wrote into the object's position
  // Standing (no target, or speed 0) and its last step changed nothing: the step leaves it
  // alone until something asks it to move, moves its object or gives it speed.
  bool settled_ = false;
  // The object's rotation when its Euler angles were last worked out, and those angles: a walk
  // that already faces its motion leaves the rotation as it is, frame after frame.
  bool euler_known_ = false;
  Quat euler_of_{};
  Vec3 euler_{};
};

class NavigationSystem : public FrameSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;

  void Step(Engine& engine, float scaled_dt) override;
  void OnSceneUnload(Engine& engine) override;

  // Builds the surface from the active NavGround and NavObstacle objects now.
  bool Rebuild(Engine& engine);
  bool built() const;
  // Nearest point on the surface (the point itself when there is no surface).
  Vec3 Project(const Vec3& p) const;

  void AddGround(NavGround* g);
  void RemoveGround(NavGround* g);
  void AddObstacle(NavObstacle* o);
  void RemoveObstacle(NavObstacle* o);
  void AddAgent(NavMeshAgent* a);
  void RemoveAgent(NavMeshAgent* a);
  size_t agentCount() const;
  // Agents the last step moved through the crowd's passes: the walking ones and those that
  // just stopped; a standing agent that has settled costs none.
  size_t steppedCount() const;
  // Every agent through DetourCrowd's own update each step, as the reference the faster step
  // must match (for tests).
  bool stepThroughCrowd = false;

  // Recast settings, in metres. A 0.3 m cell (the agent radius) builds a 60 x 100 ground with
  // a few dozen obstacles in about 20 ms; 0.2 m takes about 50 ms.
  struct Settings {
    float cellSize = 0.3f;
    float cellHeight = 0.1f;
    float agentHeight = 1.8f;
    float agentRadius = 0.3f;
    float agentClimb = 0.4f;
    float maxSlopeDegrees = 45.0f;
  };
  Settings settings;

 private:
  friend class NavMeshAgent;
  // Puts the object where the agent stands and turns it towards its motion.
  static void WriteAgentTransform(NavMeshAgent& a, float dt);
  // An agent's state as it joins the system: nothing of a former active period (or of a copied
  // template) carries over, except a destination asked for before it was enabled.
  static void BeginAgentPeriod(NavMeshAgent& a);
  // Out of the crowd (the surface is rebuilt); a walk in progress is planned again later.
  static void UnplaceAgent(NavMeshAgent& a);
  // An agent's state as it leaves the system: standing, with nothing planned or left to walk.
  static void EndAgentPeriod(NavMeshAgent& a);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
