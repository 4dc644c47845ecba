// Fills a UI object with one image per sprite of a list, made when the object is created; the
// parent's own layout arranges them.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

class IconPreview : public engine::Component {
  ENGINE_COMPONENT(IconPreview)
 public:
  std::vector<std::string> icons;  // sprite names

  void Awake() override;

 private:
  engine::GameObject* icon = nullptr;  // the one made last
};
