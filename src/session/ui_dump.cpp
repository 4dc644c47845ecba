// The UI dump: the frontend's own layout and hit test, written out as JSON.
#include "session/ui_dump.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/font.h"
#include "frontend/ui_layout.h"
#include "platform/engine.h"

namespace session {

namespace {

using nlohmann::ordered_json;

// Names from the canvas down, so that two "Label"s can be told apart.
std::string PathOf(const engine::GameObject& o) {
  std::string path = o.name();
  for (const engine::Transform* t = o.transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

std::string CanvasOf(const engine::GameObject& o) {
  const engine::Transform* t = &o.transform();
  while (t->parent()) t = t->parent();
  return t->gameObject().name();
}

// Window pixels, top-left origin, from the UI model's lower-left one.
ordered_json RectJson(const engine::Rect& r, int screen_height) {
  return {{"x", r.x},
          {"y", static_cast<float>(screen_height) - (r.y + r.height)},
          {"w", r.width},
          {"h", r.height}};
}

// The faces the screen draws with, loaded once, so that the dump can tell where a text's lines
// go as they are drawn; null without a font.
frontend::Font* MeasureFont(bool bold) {
  struct Faces {
    frontend::GlyphAtlas atlas;
    std::unique_ptr<frontend::Font> regular, bold;
  };
  static Faces* const faces = [] {
    auto* f = new Faces;  // kept to the end of the process, as the screen's are
    const std::vector<std::string> dirs = frontend::DefaultFontDirs();
    if (const auto path = frontend::FindFontFile(false, dirs))
      f->regular = frontend::Font::Load(*path, f->atlas);
    if (const auto path = frontend::FindFontFile(true, dirs))
      f->bold = frontend::Font::Load(*path, f->atlas);
    return f;
  }();
  return bold && faces->bold ? faces->bold.get() : faces->regular.get();
}

bool IsUnder(const engine::GameObject& o, const engine::GameObject& ancestor) {
  for (const engine::Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == &ancestor) return true;
  return false;
}

}  // namespace

ordered_json UiDump(engine::Engine& engine) {
  engine.FollowScreen();  // the screen may have changed since the last frame
  const engine::Screen& screen = engine.screen();
  const double now = engine.time().unscaledTime();
  std::vector<frontend::UiItem> items;
  frontend::LayoutUi(engine, screen, now, items);
  // What hangs over a point of the world (a payment number) stands where the camera shows it,
  // as on screen.
  frontend::WalkMemory bursts;
  frontend::FrameScene scene;
  frontend::WalkScene(engine, bursts, scene);
  frontend::PlaceOverWorld(items, scene, static_cast<float>(screen.width),
                           static_cast<float>(screen.height));

  // One element per object; an object may give an image (or hit area) and a text.
  struct Element {
    const engine::GameObject* object = nullptr;
    engine::Rect rect;
    const engine::Image* image = nullptr;
    const engine::Text* text = nullptr;
    const std::string* shown = nullptr;  // the text as the player reads it
    float em = 0;                        // the text's size, as drawn
    bool fit_wrapped = false;
    engine::Button* button = nullptr;  // the button this piece belongs to
    const engine::Dialog* dialog = nullptr;
    size_t last = 0;  // index of its last piece in drawing order
    float scale = 1;  // of its text, as drawn
  };
  std::vector<Element> elements;
  std::map<const engine::GameObject*, size_t> index;
  for (const frontend::UiItem& item : items) {
    auto [it, fresh] = index.try_emplace(item.object, elements.size());
    if (fresh)
      elements.push_back(
          {item.object, item.rect, nullptr, nullptr, nullptr, 0, false, item.button, item.dialog});
    Element& e = elements[it->second];
    e.last = static_cast<size_t>(&item - items.data());
    if (item.image) e.image = item.image;
    if (item.text) {
      e.text = item.text;
      e.scale = item.scale;
      e.shown = &frontend::ShownText(item);
      e.em = frontend::TextEm(item);
      e.fit_wrapped = item.fit_wrapped;
    }
  }

  ordered_json list = ordered_json::array();
  for (const Element& e : elements) {
    const bool is_button = e.button && &e.button->gameObject() == e.object;
    const float opacity = e.image ? e.image->color.a : (e.text ? e.text->color.a : 0.0f);
    // A transparent cover is no visible element, though it still catches taps (see pressable).
    if (!is_button && opacity < 0.01f) continue;
    ordered_json j;
    j["name"] = e.object->name();
    j["path"] = PathOf(*e.object);
    j["kind"] = is_button ? "button" : (e.text ? "text" : "image");
    std::string text = e.text ? *e.shown : "";
    if (is_button) {
      // A button's text is what its labels say.
      text.clear();
      for (const Element& other : elements)
        if (other.text && other.object != e.object && IsUnder(*other.object, *e.object))
          text += (text.empty() ? "" : " ") + *other.shown;
    }
    j["text"] = text;
    // In another language, the English text it stands for.
    if (e.text && !is_button && *e.shown != e.text->text) j["source"] = e.text->text;
    j["rect"] = RectJson(e.rect, screen.height);
    // Where the text's lines go, as the screen lays them out: inside "rect" when it fits.
    if (e.text && !is_button)
      if (frontend::Font* font = MeasureFont(e.text->bold)) {
        std::vector<frontend::GlyphQuad> glyphs;
        const engine::Rect box = frontend::LayoutText(*font, *e.shown, e.em, e.rect, e.text->align,
                                                      glyphs, e.text->fit, e.fit_wrapped);
        j["textBox"] = RectJson(box, screen.height);
      }
    j["canvas"] = CanvasOf(*e.object);
    j["opacity"] = opacity;
    // A text's own colour, else its image's: what a contrast check needs.
    const engine::Color c = e.text ? e.text->color : (e.image ? e.image->color : engine::Color{});
    j["color"] = {c.r, c.g, c.b, c.a};
    if (e.text && e.image) {
      const engine::Color b = e.image->color;
      j["background"] = {b.r, b.g, b.b, b.a};
    }
    if (e.dialog) j["dialog"] = e.dialog->gameObject().name();
    // What a tap at the centre meets: the element itself (or its button), another piece over
    // it, or a dialog shown above it, its dimmed screen or its window.
    const frontend::UiItem* top =
        frontend::TopItemAt(items, e.rect.x + e.rect.width / 2, e.rect.y + e.rect.height / 2);
    j["covered"] =
        top && static_cast<size_t>(top - items.data()) > e.last && top->dialog &&
        (top->dialog != e.dialog || (!top->button && top->object == &top->dialog->gameObject()));
    if (is_button) {
      const bool interactable = e.button->interactable && e.button->isActiveAndEnabled();
      j["interactable"] = interactable;
      j["pressable"] = interactable && top && top->button == e.button;
      // Seconds until a freshly shown screen, panel or dialog takes taps.
      j["readyIn"] = engine::TapGuardLeft(*e.object);
      ordered_json ops = ordered_json::array();
      for (const auto& b : e.button->bindings()) ops.push_back(b.operation);
      j["operations"] = ops;
    } else {
      j["interactable"] = false;
      if (e.button) j["button"] = e.button->gameObject().name();
    }
    list.push_back(std::move(j));
  }

  ordered_json dump;
  dump["scene"] = engine.activeSceneName();
  dump["time"] = engine.time().timeExact();
  dump["frame"] = engine.time().frameCount();
  dump["width"] = screen.width;
  dump["height"] = screen.height;
  dump["safeArea"] = RectJson(screen.safeArea, screen.height);
  // The open dialogs: the one on screen first, then those waiting behind it.
  ordered_json dialogs = ordered_json::array();
  for (const engine::Dialog* d : engine.dialogs().open())
    dialogs.push_back({{"name", d->gameObject().name()}, {"shown", d->shown()}});
  dump["dialogs"] = std::move(dialogs);
  dump["elements"] = std::move(list);
  return dump;
}

bool WriteUiDump(engine::Engine& engine, const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::trunc);
  if (out) out << UiDump(engine).dump(1) << "\n";
  if (!out) {
    if (error) *error = "cannot write the UI dump '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace session
