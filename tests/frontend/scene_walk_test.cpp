// The per-frame scene walk: what is drawn, in which batch, where, and which effects and sounds
// it picks up. No window needed.
#include "frontend/scene_walk.h"

#include <gtest/gtest.h>

#include "content/kit.h"
#include "frontend/pose.h"
#include "platform/animator.h"
#include "platform/engine.h"

namespace {

using engine::Mesh;
using engine::Vec3;

// The first test fixes what this counts: three walls, a roof and a sign in the opaque batches plus
// one blended pane make 6, so see-through instances are included.
size_t Total(const frontend::FrameScene& s) {
  return s.instanceCount();
}

// Picks the one opaque batch for a mesh, texture and casting flag, with the index from BucketOf,
// so a shape filed under another flag is not found here. The result refers into s: walking into
// the same s again can change it, so read it before the next walk.
const std::vector<frontend::Instance>& Batch(const frontend::FrameScene& s, Mesh mesh,
                                             frontend::TextureId tex, bool casts = true) {
  return s.opaque[static_cast<size_t>(frontend::BucketOf(static_cast<int>(mesh), tex, casts))];
}

TEST(SceneWalk, DrawsActiveRenderersOnceInTheirBatch) {
  engine::Engine e;
  const auto brick = content::Mat("Brick", {0.8f, 0.4f, 0.3f, 1}, "bricks");
  const auto plain = content::Mat("Plain", {1, 1, 1, 1});
  const auto glass = content::Mat("Glass", {0.6f, 0.8f, 1, 0.4f});
  // This texture name is one the frontend does not know. The sign must still be drawn, in the
  // untextured batch, rather than dropped.
  const auto odd = content::Mat("Odd", {1, 1, 1, 1}, "no-such-texture");
  auto& house = content::Node(e, "House", nullptr);
  // The three walls share mesh and material, so they must land in one batch of three.
  for (int i = 0; i < 3; ++i)
    content::Shape(e, "Wall", &house.transform(), {static_cast<float>(i), 0, 0}, {1, 1, 1}, brick);
  content::Shape(e, "Roof", &house.transform(), {0, 2, 0}, {3, 1, 1}, plain, Mesh::kWedge);
  content::Shape(e, "Pane", &house.transform(), {0, 1, 0}, {1, 1, 0.1f}, glass);
  content::Shape(e, "Sign", &house.transform(), {0, 3, 0}, {1, 1, 1}, odd);
  // The cube under this node is a brick box like the walls, so if the walk ignored its inactive
  // parent the brick batch would hold 4 instead of 3.
  auto& hidden = content::Node(e, "Hidden", &house.transform());
  content::Shape(e, "Cube", &hidden.transform(), {}, {1, 1, 1}, brick);
  hidden.SetActive(false);
  // Here the object stays active and only its renderer is off. The walk still visits it, which is
  // the last 1 in the visited count below, but draws nothing for it.
  auto& off = content::Shape(e, "Marker", nullptr, {}, {1, 1, 1}, plain);
  off.GetComponent<engine::MeshRenderer>()->set_enabled(false);
  auto& inactive_root = content::Shape(e, "Gone", nullptr, {}, {1, 1, 1}, plain);
  inactive_root.SetActive(false);
  e.Step();

  // The memory is what one walk keeps for the next, while the scene is filled afresh by each walk.
  // Tests that walk twice pass the same memory again on purpose.
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  EXPECT_EQ(Batch(s, Mesh::kBox, frontend::kTexBricks).size(), 3u);
  EXPECT_EQ(Batch(s, Mesh::kWedge, frontend::kTexNone).size(), 1u);
  // The marker and the inactive root are plain boxes too, so a count of one, the sign, also shows
  // that neither of those was drawn.
  EXPECT_EQ(Batch(s, Mesh::kBox, frontend::kTexNone).size(), 1u);  // unknown texture: plain
  ASSERT_EQ(s.blended.size(), 1u);                                 // the see-through pane
  EXPECT_EQ(Total(s), 6u);
  // Inactive subtrees are not even visited.
  EXPECT_EQ(s.visited, 1u + 6u + 1u);  // house, its six shapes, the disabled marker
}

// A dug block before its first stroke is a box of no height: it has nothing to show and, with
// no sensible normal, would draw as a black patch on the grass. A flat plane still shows.
TEST(SceneWalk, SolidsSquashedToNothingAreNotDrawn) {
  // For a box or a cylinder a 0 on one axis is enough to drop it, while a height of 0.01 keeps it.
  // For a plane the y scale does not matter, so {60, 0, 100} is drawn, but an x of 0 leaves it no
  // area and it is dropped.
  struct Case {
    Mesh mesh;
    Vec3 scale;
    bool drawn;
  } cases[] = {
      {Mesh::kBox, {1, 0, 1}, false},     {Mesh::kBox, {0, 1, 1}, false},
      {Mesh::kBox, {1, 0.01f, 1}, true},  {Mesh::kCylinder, {1, 0, 1}, false},
      {Mesh::kPlane, {60, 1, 100}, true}, {Mesh::kPlane, {60, 0, 100}, true},
      {Mesh::kPlane, {0, 1, 100}, false},
  };
  for (const Case& c : cases) {
    engine::Engine e;
    content::Shape(e, "Block", nullptr, {}, c.scale, content::Mat("Soil", {0.5f, 0.4f, 0.2f, 1}),
                   c.mesh);
    e.Step();
    frontend::WalkMemory tracker;
    frontend::FrameScene s;
    frontend::WalkScene(e, tracker, s);
    EXPECT_EQ(Total(s), c.drawn ? 1u : 0u) << "mesh " << static_cast<int>(c.mesh) << " scale "
                                           << c.scale.x << "," << c.scale.y << "," << c.scale.z;
  }
}

// The uneven scale on a turned root, with a turned arm below it, makes the order of scaling,
// turning and moving matter. The expected values are read from the engine's own transforms, so the
// test asks that the two agree and not for numbers worked out by hand.
TEST(SceneWalk, WorldTransformsMatchTheEngines) {
  engine::Engine e;
  const auto m = content::Mat("M", {1, 1, 1, 1});
  auto& root = content::Node(e, "Root", nullptr, {2, 0, 5});
  root.transform().set_eulerAngles({0, 90, 0});
  root.transform().set_localScale({2, 1, 1});
  auto& arm = content::Node(e, "Arm", &root.transform(), {1, 1, 0});
  arm.transform().set_eulerAngles({30, 0, 10});
  auto& part = content::Shape(e, "Part", &arm.transform(), {0, -0.5f, 0.25f}, {0.2f, 1, 0.3f}, m);
  e.Step();
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  const auto& batch = Batch(s, Mesh::kBox, frontend::kTexNone);
  ASSERT_EQ(batch.size(), 1u);
  const Vec3 p = part.transform().position();
  const Vec3 sc = part.transform().lossyScale();
  const engine::Quat q = part.transform().rotation();
  EXPECT_NEAR(batch[0].pos[0], p.x, 1e-4f);
  EXPECT_NEAR(batch[0].pos[1], p.y, 1e-4f);
  EXPECT_NEAR(batch[0].pos[2], p.z, 1e-4f);
  EXPECT_NEAR(batch[0].scale[0], sc.x, 1e-4f);
  EXPECT_NEAR(batch[0].scale[2], sc.z, 1e-4f);
  // Same turn: the quaternions agree up to sign.
  const float dot =
      batch[0].rot[0] * q.x + batch[0].rot[1] * q.y + batch[0].rot[2] * q.z + batch[0].rot[3] * q.w;
  // A quaternion and its negative are the same turn, so the dot product of two equal turns may be
  // 1 or -1, hence the fabs. The tolerance of 1e-4 lets the two turns differ by about 1.6 degrees
  // at most.
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
}

TEST(SceneWalk, TexturedMaterialsCarryTheirOffsetAndScale) {
  engine::Engine e;
  auto tread = content::Mat("Tread", {0.2f, 0.2f, 0.2f, 1}, "tracks");
  tread->textureScale = {1, 4};
  tread->SetTextureOffset("_MainTex", {0, 0.35f});
  content::Shape(e, "Track", nullptr, {}, {0.5f, 0.3f, 3}, tread);
  e.Step();
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  const auto& b = Batch(s, Mesh::kBox, frontend::kTexTracks);
  ASSERT_EQ(b.size(), 1u);
  // The instance's uv holds the texture offset in its first two entries and the scale in the last
  // two, so entry 1 is the y offset 0.35 and entry 3 the y scale 4.
  EXPECT_FLOAT_EQ(b[0].uv[1], 0.35f);
  EXPECT_FLOAT_EQ(b[0].uv[3], 4.0f);
}

TEST(SceneWalk, WalkingFiguresSwingTheirLegsWithoutMovingTheEngine) {
  engine::Engine e;
  auto& man = e.CreateObject("Man");
  content::Figure(e, man.transform(), {1, 0, 0, 1}, {1, 1, 0, 1}, "shovel");
  auto controller = std::make_shared<engine::AnimatorController>();
  // The clip lasts 0.8 seconds and loops, so the 0.2 seconds run below put it at phase 0.2 / 0.8 =
  // 0.25, the phase at which the Pose test also checks the legs.
  controller->states = {{"Walk", engine::AnimationClip::Make("walk", 0.8f, true)}};
  auto& anim = man.AddComponent<engine::Animator>();
  anim.controller = controller;
  e.RunFor(0.2);  // a quarter of the stride: legs far apart
  // Checked first, because with no clip playing the boot would be drawn in its resting place and
  // the failure further down would point at the wrong cause.
  ASSERT_NE(anim.currentClip(), nullptr);
  ASSERT_EQ(anim.currentClip()->name, "walk");
  const engine::Transform* leg = man.transform().Find("LegL");
  ASSERT_NE(leg, nullptr);
  // A copy taken before the walk, to compare with the transform afterwards: the swing belongs to
  // the drawn instances and must not be written back to the engine.
  const engine::Quat before = leg->localRotation();

  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  // The left boot is drawn away from where the engine's transforms put it.
  const Vec3 boot = leg->Find("Boot")->position();
  bool found_unposed = false;
  // The search goes by position through the whole batch of plain boxes. One instance within 1e-4
  // of the engine's place for the boot on all three axes would mean the pose was not applied.
  for (const auto& in : Batch(s, Mesh::kBox, frontend::kTexNone))
    if (std::fabs(in.pos[0] - boot.x) < 1e-4f && std::fabs(in.pos[1] - boot.y) < 1e-4f &&
        std::fabs(in.pos[2] - boot.z) < 1e-4f)
      found_unposed = true;
  EXPECT_FALSE(found_unposed);
  const engine::Quat after = leg->localRotation();
  // Compared exactly and without a tolerance, since a transform the walk leaves alone keeps the
  // very same values.
  EXPECT_TRUE(after.x == before.x && after.y == before.y && after.z == before.z &&
              after.w == before.w);
}

// The walk finds a material's texture and a figure's limbs by name once and keeps them; a
// change after the first frame must be drawn as a walk that never saw the old state draws it.
TEST(SceneWalk, NamesChangedAfterTheFirstFrameAreDrawnAsChanged) {
  const char* const changes[] = {
      "retexture a material", "rename a limb",         "name a part as a limb",
      "give a second tool",   "destroy the right arm",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    engine::Engine e;
    auto& man = e.CreateObject("Man");
    content::Figure(e, man.transform(), {1, 0, 0, 1}, {1, 1, 0, 1}, "shovel");
    const auto paint = content::Mat("Paint", {0.5f, 0.5f, 0.5f, 1});
    // The badge hangs directly under the man, where the limbs are also found, so giving it a
    // limb's name later can turn it into one.
    auto& badge =
        content::Shape(e, "Badge", &man.transform(), {0, 1, 0.2f}, {0.2f, 0.2f, 0.1f}, paint);
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states = {{"Dig", engine::AnimationClip::Make("dig", 1.0f, true)}};
    man.AddComponent<engine::Animator>().controller = controller;
    e.RunFor(0.3);  // the shovel up, arms raised

    frontend::WalkMemory tracker;
    frontend::FrameScene s;
    // This first walk fills the memory with the old names and textures. Without it, the second
    // walk would have nothing outdated to get wrong.
    frontend::WalkScene(e, tracker, s);
    const uint64_t before = s.Signature();
    const std::string c = change;
    if (c == "retexture a material") paint->set_mainTexture("bricks");
    if (c == "rename a limb") man.transform().Find("LegL")->gameObject().set_name("Leg");
    if (c == "name a part as a limb") badge.set_name("ArmL");
    // The figure was built holding a shovel, so this adds another part named Tool beside what it
    // already has, after the first walk has looked the limbs up.
    if (c == "give a second tool")
      content::Shape(e, "Tool", &man.transform(), {0.3f, 1, 0.4f}, {0.1f, 0.1f, 0.6f}, paint);
    if (c == "destroy the right arm") e.Destroy(man.transform().Find("ArmR")->gameObject());
    e.Step();
    frontend::WalkScene(e, tracker, s);
    // The walk with an empty memory gives the expected picture. No step runs between it and the
    // walk before, so both see the same engine state and pose, and a difference in signature can
    // come only from what the used memory kept.
    frontend::WalkMemory fresh;
    frontend::FrameScene want;
    frontend::WalkScene(e, fresh, want);
    EXPECT_NE(s.Signature(), before);
    EXPECT_EQ(s.Signature(), want.Signature());
  }
}

// LimbPose is checked here on its own, without an engine or a scene. It takes a clip name, a phase
// and a limb, and gives the limb's turn.
TEST(Pose, ClipsMoveTheLimbsTheyShould) {
  using frontend::Limb;
  auto moved = [&](const char* clip, float phase, Limb limb) {
    const engine::Quat q = frontend::LimbPose(clip, phase, limb);
    // The w of a unit quaternion is the cosine of half its angle, so no turn gives 1 or -1. Below
    // 0.9999 means a turn of more than about 1.6 degrees.
    return std::fabs(q.w) < 0.9999f;
  };
  for (Limb l : {Limb::kArmL, Limb::kArmR, Limb::kLegL, Limb::kLegR, Limb::kTool})
    EXPECT_FALSE(moved("idle", 0.3f, l));
  EXPECT_TRUE(moved("walk", 0.25f, Limb::kLegL));
  EXPECT_TRUE(moved("dig", 0.4f, Limb::kArmR));
  EXPECT_TRUE(moved("hammer", 0.6f, Limb::kArmR));
  // Walking legs swing opposite ways.
  const auto l = frontend::LimbPose("walk", 0.25f, Limb::kLegL);
  const auto r = frontend::LimbPose("walk", 0.25f, Limb::kLegR);
  // The product is negative only if the two x parts have opposite signs, which means the legs turn
  // opposite ways about the x axis.
  EXPECT_LT(l.x * r.x, 0);
  EXPECT_FALSE(moved("walk", 0.25f, Limb::kNone));
}

TEST(SceneWalk, EachNewPlaySpawnsOneBurstAndStalePlaysNone) {
  engine::Engine e;
  auto& fx = e.CreateObject("Fx");
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  // Kept well below the 2 seconds run near the end of the test, so that the play made while hidden
  // is over by the time the object shows again.
  ps.lifetime = 0.5f;
  fx.AddComponent<engine::ParticleRenderer>().material =
      content::Mat("Dust", {0.5f, 0.4f, 0.3f, 1});
  e.Step();
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  // A walk before the first Play must give no burst, and it leaves the memory knowing this system,
  // so the next walk can tell the new play from the old state.
  frontend::WalkScene(e, tracker, s);
  EXPECT_TRUE(s.bursts.empty());

  ps.Play();
  e.Step();
  frontend::WalkScene(e, tracker, s);
  ASSERT_EQ(s.bursts.size(), 1u);
  // The burst takes its colour from the particle renderer's material, whose red is 0.5.
  EXPECT_FLOAT_EQ(s.bursts[0].color.r, 0.5f);
  e.Step();
  frontend::WalkScene(e, tracker, s);
  EXPECT_TRUE(s.bursts.empty());  // seen already

  // Played while hidden, shown again long after: nothing left to fly.
  fx.SetActive(false);
  ps.Play();
  e.RunFor(2);
  fx.SetActive(true);
  e.Step();
  frontend::WalkScene(e, tracker, s);
  EXPECT_TRUE(s.bursts.empty());
}

TEST(SceneWalk, PicksUpCameraSunSoundsAndCanvases) {
  engine::Engine e;
  auto& cam = e.CreateObject("Cam");
  cam.AddComponent<engine::Camera>().fieldOfView = 40;
  cam.transform().set_position({0, 10, -5});
  auto& sun = e.CreateObject("Sun");
  sun.AddComponent<engine::Light>();
  // An unturned light shines along its z axis, so a quarter turn about x points it down, which the
  // check on light_dir.y as -1 relies on.
  sun.transform().set_eulerAngles({90, 0, 0});  // straight down
  auto& loud = e.CreateObject("Loud").AddComponent<engine::AudioSource>();
  auto& quiet = e.CreateObject("Quiet").AddComponent<engine::AudioSource>();
  quiet.gameObject().SetActive(false);
  // The canvas with the higher order is made first on purpose: Bottom can come out at index 0 only
  // if the walk sorts by order and not by creation.
  content::UiCanvas(e, "Top", 5);
  content::UiCanvas(e, "Bottom", 1);
  e.Step();
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  ASSERT_TRUE(s.has_camera);
  EXPECT_FLOAT_EQ(s.fov, 40);
  EXPECT_FLOAT_EQ(s.camera_pos.y, 10);
  ASSERT_TRUE(s.has_light);
  EXPECT_NEAR(s.light_dir.y, -1, 1e-4f);
  ASSERT_EQ(s.audio.size(), 1u);
  EXPECT_EQ(s.audio[0], &loud);
  ASSERT_EQ(s.canvases.size(), 2u);
  EXPECT_EQ(s.canvases[0]->name(), "Bottom");
}

// Lamps reach the renderer where they stand in the world; a switched-off or hidden one, or one
// with no reach, does not.
TEST(SceneWalk, CollectsTheLitPointLightsAtTheirWorldPositions) {
  engine::Engine e;
  // Makes a point light with a reach of 8 and returns it, so each line below can spoil one
  // property and leave the others as they are. The position is set after the parent, as it is
  // meant relative to that parent.
  auto lamp = [&](const char* name, engine::GameObject* parent, engine::Vec3 at) -> engine::Light& {
    auto& o = e.CreateObject(name);
    if (parent) o.transform().SetParent(&parent->transform(), false);
    o.transform().set_localPosition(at);
    auto& l = o.AddComponent<engine::Light>();
    l.type = engine::Light::Type::kPoint;
    l.range = 8;
    return l;
  };
  auto& street = e.CreateObject("Street");
  street.transform().set_position({10, 0, 0});
  // With the street at x 10 and the lamp at {0, 4, 2} below it, the world position is {10, 4, 2}.
  // A walk that passed on the local position would report x as 0.
  lamp("Lit", &street, {0, 4, 2}).intensity = 0.5f;
  lamp("Off", nullptr, {}).set_enabled(false);
  lamp("Dark", nullptr, {}).intensity = 0;
  lamp("NoReach", nullptr, {}).range = 0;
  auto& hidden = e.CreateObject("Hidden");
  hidden.SetActive(false);
  lamp("UnderHidden", &hidden, {});
  e.Step();
  frontend::WalkMemory tracker;
  frontend::FrameScene s;
  frontend::WalkScene(e, tracker, s);
  ASSERT_EQ(s.point_lights.size(), 1u);
  EXPECT_FLOAT_EQ(s.point_lights[0].position.x, 10);
  EXPECT_FLOAT_EQ(s.point_lights[0].position.y, 4);
  EXPECT_FLOAT_EQ(s.point_lights[0].intensity, 0.5f);
  EXPECT_FALSE(s.has_light) << "a point light is not the sun";
  // Walks into the same scene a second time: lights added to the old list instead of replacing it
  // would make the count 2.
  frontend::WalkScene(e, tracker, s);
  EXPECT_EQ(s.point_lights.size(), 1u) << "each frame starts afresh";
}

// A frame whose signature equals the one on screen is not drawn again, so the signature must
// change with everything that reaches the picture and with nothing that does not.
TEST(SceneWalk, SignatureFollowsWhatIsDrawn) {
  struct Case {
    const char* change;
    bool redraws;
  };
  const Case cases[] = {
      {"nothing", false},
      {"move a shape", true},
      {"recolour a material", true},
      {"scroll a texture", true},
      {"turn the sun", true},
      {"move the camera", true},
      {"dim the ambient", true},
      {"dim a lamp", true},
      {"hide a shape", true},
      {"move a hidden shape", false},
      {"rename a shape", false},
  };
  // Each case gets its own engine and memory, so one change cannot leak into the next case's
  // signature.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    engine::Engine e;
    const auto soil = content::Mat("Soil", {0.5f, 0.3f, 0.2f, 1}, "soil");
    auto& cam = content::Node(e, "Camera", nullptr, {0, 5, -10});
    cam.AddComponent<engine::Camera>();
    auto& sun = content::Node(e, "Sun");
    sun.AddComponent<engine::Light>();
    auto& lamp = content::Node(e, "Lamp", nullptr, {0, 3, 0});
    auto& glow = lamp.AddComponent<engine::Light>();
    // Being a point light keeps it apart from the sun, so dimming the lamp and turning the sun
    // test different parts of the signature.
    glow.type = engine::Light::Type::kPoint;
    auto& block = content::Shape(e, "Block", nullptr, {}, {1, 1, 1}, soil);
    auto& hidden = content::Node(e, "Hidden");
    // The spare shape shares its material with the visible block but hangs under an inactive node,
    // so moving it must leave the signature as it was.
    auto& spare = content::Shape(e, "Spare", &hidden.transform(), {}, {1, 1, 1}, soil);
    hidden.SetActive(false);
    e.Step();
    frontend::WalkMemory tracker;
    frontend::FrameScene s;
    frontend::WalkScene(e, tracker, s);
    const uint64_t before = s.Signature();
    const std::string change = c.change;
    if (change == "move a shape") block.transform().set_position({0, 0.25f, 0});
    if (change == "recolour a material") soil->color.g = 0.35f;
    if (change == "scroll a texture") soil->SetTextureOffset("_MainTex", {0, 0.1f});
    if (change == "turn the sun") sun.transform().set_eulerAngles({50, 10, 0});
    if (change == "move the camera") cam.transform().set_position({0, 5, -9});
    if (change == "dim the ambient") e.environment().ambientColor.r = 0.4f;
    if (change == "dim a lamp") glow.intensity = 0.5f;
    if (change == "hide a shape") block.SetActive(false);
    if (change == "move a hidden shape") spare.transform().set_position({3, 0, 0});
    if (change == "rename a shape") block.set_name("Block (1)");
    // The step runs for the unchanged case too, so the passing of time alone must not alter the
    // signature of a still scene.
    e.Step();
    frontend::WalkScene(e, tracker, s);
    // Checks both directions: an equal signature after a visible change would leave an old picture
    // on screen, and a different one after an unseen change would cost a needless redraw.
    EXPECT_EQ(s.Signature() != before, c.redraws);
  }
}

}  // namespace
