/*
 * Makes tweens and advances them once per Update. A new tween waits in pending_, moves to active_
 * in a later frame, and passes through done_ when it finishes so that its callback can run. Ending
 * an object's tweens only marks them dead, and Update drops them when it reaches them. BeginFrame
 * has to set the new frame number before Update, because that number decides which pending tweens
 * may start.
 */
#include "platform/tween.h"

#include <algorithm>
#include <exception>

#include "platform/object.h"
#include "platform/ui.h"

namespace engine {

namespace {
// Out-quad starts fast and slows towards the end: at k = 0.5 it gives 0.5 * 1.5 = 0.75.
float Eased(Ease ease, float k) {
  switch (ease) {
    case Ease::kLinear:
      return k;
    case Ease::kOutQuad:
      return k * (2.0f - k);
  }
  return k;
}
}  // namespace

// The handle looks its tween up by id each time, because the lists reallocate and shift their
// elements. Once the tween has left pending_ and active_, setting an option does nothing.
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* t = owner_->FindNew(id_)) t->on_complete = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = owner_->FindNew(id_)) t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetIgnoreTimeScale(bool ignore) {
  if (auto* t = owner_->FindNew(id_)) t->unscaled = ignore;
  return *this;
}

// The returned pointer holds only until pending_ or active_ next changes, so use it at once and do
// not store it.
Tweens::Tween* Tweens::FindNew(uint64_t id) {
  // Options are set right after a tween is made, so it is almost always the newest.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (it->id == id) return &*it;
  for (auto& t : active_)
    if (t.id == id) return &t;
  return nullptr;
}

Tweens::Tween Tweens::Make(Kind kind, GameObject* object, Transform* transform, Image* image,
                           Vec3 from, Vec3 to, float duration) {
  Tween t;
  t.kind = kind;
  t.object = object;
  t.transform = transform;
  t.image = image;
  t.from = from;
  t.to = to;
  t.duration = duration;
  return t;
}

TweenHandle Tweens::Add(Tween t) {
  t.id = next_id_++;
  t.frame = frame_;
  // The tween is still queued after this, so a callback attached through the returned handle runs
  // from a later Update.
  if (t.duration <= 0) Apply(t, 1.0f);  // a zero-length tween shows its end value at once
  pending_.push_back(std::move(t));
  return TweenHandle(this, pending_.back().id);
}

TweenHandle Tweens::Move(Transform& t, const Vec3& to, float duration) {
  return Add(Make(Kind::kPosition, &t.gameObject(), &t, nullptr, t.position(), to, duration));
}

TweenHandle Tweens::Rotate(Transform& t, const Vec3& to, float duration) {
  // The end angle may leave the 0 to 360 range on purpose: from 350 to 10 the difference is 20, so
  // the end is 370 and the interpolation does not swing back through 180.
  const Vec3 from = t.eulerAngles();
  // The short way round on each axis.
  const Vec3 end{from.x + DeltaAngle(from.x, to.x), from.y + DeltaAngle(from.y, to.y),
                 from.z + DeltaAngle(from.z, to.z)};
  return Add(Make(Kind::kEuler, &t.gameObject(), &t, nullptr, from, end, duration));
}

TweenHandle Tweens::Scale(Transform& t, const Vec3& to, float duration) {
  return Add(Make(Kind::kScale, &t.gameObject(), &t, nullptr, t.localScale(), to, duration));
}

TweenHandle Tweens::ScaleY(Transform& t, float to, float duration) {
  return Add(Make(Kind::kScaleY, &t.gameObject(), &t, nullptr, {t.localScale().y, 0, 0}, {to, 0, 0},
                  duration));
}

TweenHandle Tweens::MoveY(Transform& t, float to, float duration) {
  return Add(Make(Kind::kWorldY, &t.gameObject(), &t, nullptr, {t.position().y, 0, 0}, {to, 0, 0},
                  duration));
}

void Tweens::MoveTo(Transform& t, const Transform& target, float duration,
                    std::function<void()> on_complete) {
  Move(t, target.position(), duration);
  Rotate(t, target.eulerAngles(), duration);
  // The callback hangs on the scale tween alone. All three share a duration and a clock, so they
  // finish in the same Update, and callbacks wait until every active tween has been applied;
  // position and rotation are therefore in place when it runs.
  Scale(t, target.localScale(), duration).OnComplete(std::move(on_complete));
}

TweenHandle Tweens::Fill(Image& image, float to, float duration) {
  return Add(Make(Kind::kFill, &image.gameObject(), nullptr, &image, {image.fillAmount, 0, 0},
                  {to, 0, 0}, duration));
}

TweenHandle Tweens::Fade(Image& image, float to, float duration) {
  return Add(Make(Kind::kAlpha, &image.gameObject(), nullptr, &image, {image.color.a, 0, 0},
                  {to, 0, 0}, duration));
}

// Here k is the plain fraction of the duration, before easing. At 1 the stored end value is
// written directly, so no rounding error from the interpolation is left in the target.
void Tweens::Apply(Tween& t, float k) {
  const float e = Eased(t.ease, k);
  switch (t.kind) {
    case Kind::kPosition:
      t.transform->set_position(k >= 1 ? t.to : Vec3::Lerp(t.from, t.to, e));
      break;
    case Kind::kEuler:
      t.transform->set_eulerAngles(k >= 1 ? t.to : Vec3::Lerp(t.from, t.to, e));
      break;
    case Kind::kScale:
      t.transform->set_localScale(k >= 1 ? t.to : Vec3::Lerp(t.from, t.to, e));
      break;
    case Kind::kScaleY: {
      // The current scale is read again at each step and only y is replaced, so changes made to x
      // and z during the tween survive.
      Vec3 s = t.transform->localScale();
      s.y = k >= 1 ? t.to.x : t.from.x + (t.to.x - t.from.x) * e;
      t.transform->set_localScale(s);
      break;
    }
    case Kind::kWorldY: {
      Vec3 p = t.transform->position();
      p.y = k >= 1 ? t.to.x : t.from.x + (t.to.x - t.from.x) * e;
      t.transform->set_position(p);
      break;
    }
    case Kind::kFill:
      t.image->fillAmount = k >= 1 ? t.to.x : t.from.x + (t.to.x - t.from.x) * e;
      break;
    case Kind::kAlpha:
      t.image->color.a = k >= 1 ? t.to.x : t.from.x + (t.to.x - t.from.x) * e;
      break;
  }
}

void Tweens::Update(float scaled_dt, float unscaled_dt) {
  updating_ = true;
  done_.clear();
  // Tweens made before this frame began join in creation order.
  size_t keep = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].dead) continue;
    // A tween made in frame 7 stays pending for an Update in frame 7 and starts in frame 8. Those
    // that stay are packed to the front of the list in their old order.
    if (pending_[i].frame < frame_) {
      active_.push_back(std::move(pending_[i]));
    } else {
      // Never moved onto itself: a self-moved completion callback comes out empty in libc++.
      if (keep != i) pending_[keep] = std::move(pending_[i]);
      ++keep;
    }
  }
  pending_.resize(keep);
  size_t w = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    Tween& t = active_[i];
    if (t.dead) continue;
    t.elapsed += t.unscaled ? unscaled_dt : scaled_dt;
    // The small tolerance lets a sum of frame steps that falls just short of the duration count as
    // finished, rather than costing another frame. A zero duration also finishes here, so the
    // division below is not reached with it.
    const bool finished = t.elapsed + 1e-6 >= t.duration;
    const float k = finished ? 1.0f : static_cast<float>(t.elapsed / t.duration);
    Apply(t, k);
    if (finished) {
      // Finished tweens leave active_ before any callback runs. A callback that makes a tween adds
      // to pending_, so the list being walked for callbacks does not grow.
      done_.push_back(std::move(t));
      continue;
    }
    if (w != i) active_[w] = std::move(t);
    ++w;
  }
  active_.resize(w);
  // Callbacks last, in creation order; they may make new tweens (chains) or end others.
  for (auto& t : done_) {
    // Checked again because an earlier callback may have called KillFor on this tween's object,
    // which marks entries in done_ too.
    if (t.dead) continue;
    if (!t.on_complete) continue;
    try {
      t.on_complete();
    } catch (const std::exception& e) {
      if (fault_reporter_) fault_reporter_(e.what());
    }
  }
  done_.clear();
  updating_ = false;
}

// Marks rather than erases, since a completion callback can get here while Update is still walking
// done_.
void Tweens::KillFor(const GameObject* object) {
  for (auto& t : active_)
    if (t.object == object) t.dead = true;
  for (auto& t : pending_)
    if (t.object == object) t.dead = true;
  for (auto& t : done_)
    if (t.object == object) t.dead = true;
}

size_t Tweens::activeCount() const {
  size_t n = 0;
  // Dead tweens stay in the lists until the next Update, so the list sizes would count too many.
  for (auto& t : active_) n += !t.dead;
  for (auto& t : pending_) n += !t.dead;
  return n;
}

}  // namespace engine
