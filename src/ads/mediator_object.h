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

class Ads;

void BuildMediator(engine::Engine& engine);
// The mediator that serves the run, for binding a scene's buttons to it while the scene is
// built: an earlier scene's, else the one this scene has just made (null without either).
Ads* ServingMediator(engine::Engine& engine);

}  // namespace Tavlin
