// Tweens: a transform or UI value moved to an end value over a duration. Start and end values
// are taken when the tween is made (a tween to another transform takes that transform's values
// then). Default easing is ease-out quadratic; linear on request. Tweens run on game time
// unless told to ignore the time scale. A tween ends silently, without its callback, when its
// target's object is destroyed. Completion callbacks of one frame run in creation order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math.h"

namespace engine {

class GameObject;
class Image;
class Transform;
class Tweens;

enum class Ease { kOutQuad, kLinear };

// Returned by every tween maker, to set options right after making it.
class TweenHandle {
 public:
  TweenHandle(Tweens* owner, uint64_t id) : owner_(owner), id_(id) {}
  TweenHandle& OnComplete(std::function<void()> fn);
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetIgnoreTimeScale(bool ignore = true);
  uint64_t id() const { return id_; }

 private:
  Tweens* owner_;
  uint64_t id_;
};

class Tweens {
 public:
  enum class Kind { kPosition, kEuler, kScale, kScaleY, kWorldY, kFill, kAlpha };

  TweenHandle Move(Transform& t, const Vec3& world_position, float duration);
  TweenHandle Rotate(Transform& t, const Vec3& world_euler, float duration);  // shortest way
  TweenHandle Scale(Transform& t, const Vec3& local_scale, float duration);
  TweenHandle ScaleY(Transform& t, float local_y_scale, float duration);
  TweenHandle MoveY(Transform& t, float world_y, float duration);
  // Position, rotation and scale of another transform, as they are now.
  void MoveTo(Transform& t, const Transform& target, float duration,
              std::function<void()> on_complete = nullptr);
  TweenHandle Fill(Image& image, float fill_amount, float duration);
  TweenHandle Fade(Image& image, float alpha, float duration);

  // Marks the start of a frame: tweens made before it start moving in it.
  void BeginFrame(long frame) { frame_ = frame; }
  // Advances every running tween; scaled and unscaled steps of this frame.
  void Update(float scaled_dt, float unscaled_dt);
  // Ends the object's tweens silently.
  void KillFor(const GameObject* object);
  template <class Keep>
  void Retain(Keep keep) {
    for (auto& t : active_)
      if (!keep(t.object)) t.dead = true;
    for (auto& t : pending_)
      if (!keep(t.object)) t.dead = true;
  }

  size_t activeCount() const;
  // Completion callbacks are game code: a script fault in one is reported here and the rest run.
  void set_fault_reporter(std::function<void(const char*)> fn) { fault_reporter_ = std::move(fn); }

 private:
  friend class TweenHandle;
  struct Tween {
    uint64_t id = 0;
    Kind kind = Kind::kPosition;
    GameObject* object = nullptr;
    Transform* transform = nullptr;
    Image* image = nullptr;
    Vec3 from, to;  // scalar kinds use .x
    float duration = 0;
    double elapsed = 0;
    Ease ease = Ease::kOutQuad;
    bool unscaled = false;
    bool dead = false;
    long frame = 0;  // frame it was made in; it moves from the next frame on
    std::function<void()> on_complete;
  };
  static Tween Make(Kind kind, GameObject* object, Transform* transform, Image* image, Vec3 from,
                    Vec3 to, float duration);
  TweenHandle Add(Tween t);
  Tween* FindNew(uint64_t id);
  void Apply(Tween& t, float k);

  std::vector<Tween> active_;
  std::vector<Tween> pending_;  // made this frame; they start moving next frame
  long frame_ = 0;
  std::vector<Tween> done_;
  uint64_t next_id_ = 1;
  bool updating_ = false;
  std::function<void(const char*)> fault_reporter_;
};

}  // namespace engine
