// An advert's button following what the mediator can show.
#include "hud/advert_button.h"

namespace {

void Show(engine::GameObject& o, bool on) {
  if (o.activeSelf() != on) o.SetActive(on);
}

}  // namespace

void AdvertButton::OnEnable() {
  // Before the panel's first frame on screen, so that it never shows a button that cannot act.
  Refresh();
}

void AdvertButton::Update() {
  Refresh();
}

void AdvertButton::Refresh() {
  if (!button) return;
  State state;
  stateWanted.Emit(state);
  Show(button->gameObject(), state.offered);
  button->interactable = state.offered && state.ready;
  if (reason) Show(reason->gameObject(), state.offered && !state.ready);
  CentrePartner(!state.offered);
}

void AdvertButton::CentrePartner(bool alone) {
  if (!partner || alone == partnerAlone_) return;
  if (alone) partnerX_ = (partner->offsetMin.x + partner->offsetMax.x) / 2;
  const float dx = alone ? -partnerX_ : partnerX_;
  partner->offsetMin.x += dx;
  partner->offsetMax.x += dx;
  partnerAlone_ = alone;
}
