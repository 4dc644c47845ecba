// What the player sees and hears for the economy's moments: every work payment rises as a small
// "+$0.10" over the dug block with a soft coin sound and a pulse of the balance (payments that
// come faster than they can be read add up in one number), and a claimed reward or a finished
// building gets a burst of particles and a fanfare. The scene's content connects it to the
// economy's and the build site's announcements.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/render.h"
#include "platform/ui.h"

class PlayFeedback : public engine::Component {
  ENGINE_COMPONENT(PlayFeedback)
 public:
  // How long a number rises, and how soon after one a payment still adds to it.
  static constexpr float kRiseSeconds = 1.2f;
  static constexpr float kMergeSeconds = 0.35f;
  static constexpr float kRiseMetres = 2.5f;
  static constexpr float kPulseSeconds = 0.25f;

  // Set in the scene: the floating numbers (texts with a WorldAnchor, hidden; reused in turn),
  // the balance text, the sound source and clips, and the two celebration bursts.
  std::vector<engine::Text*> popups;
  engine::Text* balance = nullptr;
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> coinSound;
  std::shared_ptr<engine::AudioClip> fanfare;
  engine::ParticleSystem* claimBurst = nullptr;
  engine::ParticleSystem* buildingBurst = nullptr;

  void Start() override;
  void Update() override;

  // A work payment of `amount` coins from the stroke at `where`.
  void Payment(float amount, engine::Vec3 where);
  // A claimed level reward.
  void RewardClaimed();
  // A building whose last part is in place, standing at `where` and `height` metres tall.
  void BuildingFinished(engine::Vec3 where, float height);

  // What tests look at: the numbers rising now, newest last.
  int risingCount() const { return static_cast<int>(rising_.size()); }
  const engine::Text* newest() const { return rising_.empty() ? nullptr : rising_.back().text; }

 private:
  struct Rising {
    engine::Text* text;
    engine::Vec3 from;
    float amount;
    double started;  // unscaled seconds
    // The pins of the number and of its backing, found once when it starts to rise.
    engine::WorldAnchor* pin = nullptr;
    engine::WorldAnchor* backingPin = nullptr;
    // The backing's image and its full opacity: it fades out with the number.
    engine::Image* backing = nullptr;
    float backingAlpha = 1;
  };
  double Now() const;
  bool DialogShowing();
  void Show(Rising& r);
  std::vector<Rising> rising_;
  // Each backing's full opacity, read the first time it is used.
  std::unordered_map<const engine::Image*, float> backing_alpha_;
  size_t next_ = 0;  // the popup to take next
  float balanceSize_ = 0;
  double pulseStarted_ = -1;
  double lastCoinSound_ = -1;
};
