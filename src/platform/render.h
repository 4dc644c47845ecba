// Render and sound data. Nothing here draws or plays: the frontend reads these components, and
// tests read what was asked of them (texture offsets, particle and sound plays).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

// A material is shared by every renderer that holds it; give a renderer its own copy when it
// must change alone (a track's scrolling texture).
struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  Vec2 textureScale{1, 1};
  // The main texture's offset ("_MainTex"), in a field of its own: it scrolls and is drawn
  // every frame. Other properties' offsets are kept by name.
  Vec2 mainTextureOffset;
  std::map<std::string, Vec2, std::less<>> textureOffsets;
  float emission = 0;  // 0..1, how much it glows (lamps at night)
  // The frontend's id for mainTexture(), -1 until it has looked the name up; a new name
  // clears it.
  int textureSlot = -1;

  // Name of a texture the frontend knows, empty for plain colour.
  const std::string& mainTexture() const { return main_texture_; }
  void set_mainTexture(std::string texture) {
    main_texture_ = std::move(texture);
    textureSlot = -1;
  }
  void SetTextureOffset(std::string_view property, Vec2 offset);
  Vec2 GetTextureOffset(std::string_view property) const;
  static std::shared_ptr<Material> Make(std::string name, Color color, std::string texture = {});

 private:
  std::string main_texture_;
};

enum class Mesh { kBox, kCylinder, kSphere, kPlane, kCone, kWedge };

class MeshRenderer : public Component {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  MeshRenderer() : Component(ComponentKind::kMeshRenderer) {}
  Mesh mesh = Mesh::kBox;
  std::shared_ptr<Material> material;
  bool castShadows = true;
};

// A burst effect; Play() starts one burst of `burstCount` particles.
class ParticleSystem : public Component {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  ParticleSystem() : Component(ComponentKind::kParticleSystem) {}
  void Play();
  int playCount() const { return play_count_; }
  double lastPlayTime() const { return last_play_time_; }  // game seconds, -1 before the first
  int burstCount = 12;
  float lifetime = 0.6f;
  float speed = 2.0f;
  float size = 0.15f;

 private:
  int play_count_ = 0;
  double last_play_time_ = -1;
};

class ParticleRenderer : public Component {
  ENGINE_COMPONENT(ParticleRenderer)
 public:
  ParticleRenderer() : Component(ComponentKind::kParticleRenderer) {}
  std::shared_ptr<Material> material;
};

class Light : public Component {
  ENGINE_COMPONENT(Light)
 public:
  Light() : Component(ComponentKind::kLight) {}
  enum class Type { kDirectional, kPoint };
  Type type = Type::kDirectional;
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;
  float range = 10.0f;  // metres a point light reaches; it fades out to nothing there
};

// A camera rig's eye; the frontend draws from the active, enabled one.
class Camera : public Component {
  ENGINE_COMPONENT(Camera)
 public:
  Camera() : Component(ComponentKind::kCamera) {}
  float fieldOfView = 50;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 400;
};

// A sound clip; the frontend synthesises clips by name.
struct AudioClip {
  std::string name;
  float length = 0.2f;
  static std::shared_ptr<AudioClip> Make(std::string name, float length = 0.2f);
};

class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  AudioSource() : Component(ComponentKind::kAudioSource) {}
  struct Play {
    std::shared_ptr<AudioClip> clip;
    float volume;
    double time;  // unscaled seconds
  };
  // Plays the clip once, layered over whatever is still playing.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume = 1.0f);
  int playCount() const { return play_count_; }
  // Plays since the frontend last took them; the frontend drains this each frame.
  std::vector<Play>& newPlays() { return new_plays_; }
  float volume = 1.0f;
  bool mute = false;

 private:
  int play_count_ = 0;
  std::vector<Play> new_plays_;
};

// What every sound of the game is heard through: 0 silences all of it (the player's sound
// setting), 1 plays each source at its own volume.
struct AudioListener {
  float volume = 1.0f;
};

// The scene's lighting environment.
struct Environment {
  std::shared_ptr<Material> skyMaterial;
  Color ambientColor{0.5f, 0.5f, 0.5f, 1};
};

}  // namespace engine
