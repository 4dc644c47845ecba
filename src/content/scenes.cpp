#include "content/scenes.h"

#include "content/gameplay.h"
#include "platform/engine.h"

namespace content {

void RegisterScenes(engine::Engine& engine) { engine.RegisterScene("GamePlay", BuildGamePlay); }

}  // namespace content
