/*
 * Keeps one held flag per key: Set records each key event as it comes, and Apply copies the whole
 * state into the engine's input. A press and release between two Apply calls therefore leaves no
 * trace there, except for Escape, which Set taps through at once.
 */
#include "frontend/held_keys.h"

namespace frontend {

namespace {

constexpr engine::Key kKeys[] = {engine::Key::kSpace, engine::Key::kW,    engine::Key::kS,
                                 engine::Key::kUp,    engine::Key::kDown, engine::Key::kEscape};

constexpr size_t Index(engine::Key k) {
  return static_cast<size_t>(k);
}
// Ties the list to the enum: Escape's value must be 5, which makes its slot the last of held_'s
// six.
static_assert(Index(engine::Key::kEscape) + 1 == sizeof kKeys / sizeof kKeys[0]);

}  // namespace

void HeldKeys::Set(engine::Key key, bool held, bool repeat, engine::Input& in) {
  held_[Index(key)] = held;
  if (key == engine::Key::kEscape && held && !repeat) in.Tap(engine::Key::kEscape);
}

void HeldKeys::Apply(engine::Input& in) const {
  for (engine::Key k : kKeys) in.SetKey(k, held_[Index(k)]);
  const bool fwd = held_[Index(engine::Key::kW)] || held_[Index(engine::Key::kUp)];
  const bool back = held_[Index(engine::Key::kS)] || held_[Index(engine::Key::kDown)];
  // W with Up still gives 1, not 2; W with Down cancels to 0.
  in.SetAxis("Vertical", fwd == back ? 0.0f : (fwd ? 1.0f : -1.0f));
}

std::optional<engine::Key> KeyFromDomCode(std::string_view code) {
  struct Name {
    std::string_view code;
    engine::Key key;
  };
  static constexpr Name kNames[] = {
      {"Space", engine::Key::kSpace},    {"KeyW", engine::Key::kW},
      {"KeyS", engine::Key::kS},         {"ArrowUp", engine::Key::kUp},
      {"ArrowDown", engine::Key::kDown}, {"Escape", engine::Key::kEscape},
  };
  for (const Name& n : kNames)
    if (n.code == code) return n.key;
  return std::nullopt;
}

}  // namespace frontend
