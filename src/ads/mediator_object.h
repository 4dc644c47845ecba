// The mediator's scene object: the ad mediator with its two network adapters and the game's
// advert settings (ids, banner size, the two sequences, store pages). Scenes that need adverts
// call BuildMediator from their builder, before the objects that ask for a banner at their
// start. The first call of a run makes the mediator that serves it; a later call's copy
// removes itself.
#pragma once

namespace engine {
class Engine;
}

namespace Tavlin {

void BuildMediator(engine::Engine& engine);

}  // namespace Tavlin
