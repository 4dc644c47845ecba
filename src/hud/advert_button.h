// A button that shows an advert (CLAIM X2, COLLECT X2, the HUD's AD) tells the truth about it:
// hidden where no advert can ever come (adverts removed, the privacy policy not accepted),
// shown disabled with a one-line reason while none is loaded, pressable once one is. It sits
// on the panel that holds the button, so that it follows the mediator while the panel is up.
#pragma once

#include "platform/component.h"
#include "platform/object.h"
#include "platform/signal.h"
#include "platform/ui.h"

class AdvertButton : public engine::Component {
  ENGINE_COMPONENT(AdvertButton)
 public:
  // What the advert behind the button can do now.
  struct State {
    bool offered = false;  // an advert can be asked for at all
    bool ready = false;    // one would show now
  };

  // --- set in the scene ---
  engine::Button* button = nullptr;
  engine::Text* reason = nullptr;  // the line shown while it waits for an advert; may be null
  // The panel's plain button beside it, moved to the middle while this one is hidden, so that a
  // lone CLAIM or COLLECT does not stand off to one side; may be null.
  engine::RectTransform* partner = nullptr;

  // Asked every frame the panel is up; nobody listening means no advert, and a hidden button.
  engine::Signal<State&> stateWanted{"Ads.Instance"};

  void OnEnable() override;
  void Update() override;

 private:
  void Refresh();
  void CentrePartner(bool alone);

  float partnerX_ = 0;  // the partner's own centre, across
  bool partnerAlone_ = false;
};
