/*
 * Builds one child object per sprite name, each with a rectangle and an image, named by index from
 * "icon0".
 */
#include "screens/icon_preview.h"

#include "platform/engine.h"
#include "platform/ui.h"

void IconPreview::Awake() {
  for (size_t i = 0; i < icons.size(); ++i) {
    engine::GameObject& o = engine().CreateObject("icon" + std::to_string(i));
    icon = &o;
    o.transform().SetParent(&transform(), true);
    o.AddComponent<engine::RectTransform>();
    o.AddComponent<engine::Image>().sprite = icons[i];
  }
}
