// A button's web page (the privacy policy from the settings): the address is a setting of the
// scene and opens in the player's browser through the platform, https only.
#pragma once

#include <span>
#include <string>

#include "platform/component.h"

class WebPage : public engine::Component {
  ENGINE_COMPONENT(WebPage)
 public:
  std::string url;

  std::span<const engine::Operation> Operations() const override;
  void Open();
};
