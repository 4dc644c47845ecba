// The scene's navigation pieces sign on with the navigation system while they are enabled, in
// either build (navigation.cpp, web/navigation_web.cpp).
#include "platform/navigation.h"

namespace engine {

void NavGround::OnEnable() {
  engine().System<NavigationSystem>().AddGround(this);
}
void NavGround::OnDisable() {
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveGround(this);
}

void NavObstacle::OnEnable() {
  engine().System<NavigationSystem>().AddObstacle(this);
}
void NavObstacle::OnDisable() {
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveObstacle(this);
}

void NavMeshAgent::OnEnable() {
  engine().System<NavigationSystem>().AddAgent(this);
}
void NavMeshAgent::OnDisable() {
  if (auto* s = engine().GetSystem<NavigationSystem>()) s->RemoveAgent(this);
}

}  // namespace engine
