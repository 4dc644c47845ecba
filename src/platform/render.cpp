/*
 * Holds texture offsets for materials, builds shared materials and clips, and records plays of
 * particles and sounds. A play draws or sounds nothing here: it raises a counter and leaves a time
 * or a queue entry.
 */
#include "platform/render.h"

#include "platform/engine.h"

namespace engine {

namespace {
constexpr std::string_view kMainTex = "_MainTex";
}  // namespace

void Material::SetTextureOffset(std::string_view property, Vec2 offset) {
  // The main texture's offset lives in its own field, so setter and getter must split on the same
  // name.
  if (property == kMainTex) {
    mainTextureOffset = offset;
    return;
  }
  auto it = textureOffsets.find(property);
  if (it == textureOffsets.end())
    textureOffsets.emplace(std::string(property), offset);
  else
    it->second = offset;
}

Vec2 Material::GetTextureOffset(std::string_view property) const {
  if (property == kMainTex) return mainTextureOffset;
  auto it = textureOffsets.find(property);
  // A property that was never set reads as Vec2{} and adds no entry.
  return it == textureOffsets.end() ? Vec2{} : it->second;
}

std::shared_ptr<Material> Material::Make(std::string name, Color color, std::string texture) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  m->set_mainTexture(std::move(texture));
  return m;
}

void ParticleSystem::Play() {
  ++play_count_;
  last_play_time_ = engine().time().timeExact();
}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, float length) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->length = length;
  return c;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float vol) {
  if (!clip) return;
  ++play_count_;
  // Only the newest few are kept for the mixer: a headless run never drains them.
  constexpr size_t kMaxQueued = 16;
  // With 16 queued, a 17th play drops the oldest, yet play_count_ still counts both.
  if (new_plays_.size() >= kMaxQueued) new_plays_.erase(new_plays_.begin());
  new_plays_.push_back({clip, vol, engine().time().unscaledTime()});
}

}  // namespace engine
