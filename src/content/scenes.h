// The game's scene list: every scene as a function that builds its objects.
#pragma once

namespace engine {
class Engine;
}

namespace content {

// Registers every scene in build order.
void RegisterScenes(engine::Engine& engine);

}  // namespace content
