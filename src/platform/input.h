// Input state: keys held this frame and named axes. The frontend (or a test) sets them before
// each frame; the game only queries.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace engine {

enum class Key { kSpace, kW, kS, kUp, kDown, kEscape };

class Input {
 public:
  bool GetKey(Key key) const { return held_.count(key) != 0; }
  // Whether the key went down since the last frame, however briefly: a tap shorter than a frame
  // still counts once. The engine forgets the taps at the end of each frame.
  bool GetKeyDown(Key key) const { return tapped_.count(key) != 0; }
  void Tap(Key key) { tapped_.insert(key); }
  void EndFrame() { tapped_.clear(); }
  float GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
  }
  void SetKey(Key key, bool held) {
    if (held)
      held_.insert(key);
    else
      held_.erase(key);
  }
  // Clamped to -1..1, as an axis reads.
  void SetAxis(std::string_view name, float value) {
    value = value < -1 ? -1 : (value > 1 ? 1 : value);
    axes_[std::string(name)] = value;
  }
  void Clear() {
    held_.clear();
    tapped_.clear();
    axes_.clear();
  }

 private:
  std::set<Key> held_;
  std::set<Key> tapped_;
  std::map<std::string, float, std::less<>> axes_;
};

}  // namespace engine
