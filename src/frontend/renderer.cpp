// The GL renderer: the passes of a frame (shadow map, sky, world, particles, UI) and the
// buffers they draw from. The shader sources are in renderer_shaders.cpp.
//
// Index of this file:
// [SECTION] Helpers: uploads, boxes in the sun's view, the view frustum
// [SECTION] The renderer's state (Renderer::Impl) and its cached uniform locations
// [SECTION] Start-up and tear-down: shaders, unit meshes, textures, the shadow map
// [SECTION] The world's target: the frame, or a scaled buffer stretched over it
// [SECTION] Staging: instances, lamps, tiles, what the sun and the UI hide
// [SECTION] Settled pieces: a finished building made once into static meshes
// [SECTION] The world's passes: views, staging, shadow map, UI depth, opaque, particles, sky,
//           see-through
// [SECTION] UI: shapes and text built ahead of the frame, drawn on top
// [SECTION] Read-back
#include "frontend/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "frontend/gfx_math.h"
#include "frontend/gl.h"
#include "frontend/meshes.h"
#include "frontend/renderer_shaders.h"
#include "frontend/settled_mesh.h"
#include "frontend/shadow_reach.h"
#include "frontend/textures.h"
#include "frontend/ui_runs.h"

namespace frontend {

// [SECTION] Helpers: uploads, boxes in the sun's view, the view frustum

namespace {

using engine::Vec3;

constexpr int kShadowSize = 1024;
// The lamps one instance is lit by: those whose reach meets it, the nearest first.
constexpr int kLampsPerInstance = 8;
// Large planes (the ground) are drawn as tiles of about this size in metres, so that each tile
// pays only for the lamps that reach it. The tiles overlap by a hair so that no seam can open.
constexpr float kTileSize = 5.0f;
constexpr int kMaxTilesPerSide = 32;
constexpr float kTileOverlap = 1e-3f;

// An instance as uploaded: the walk's instance and the lamps that reach it, as indices into
// the frame's lamps, -1 after the last.
struct Staged {
  Instance in;
  float lamps[kLampsPerInstance];
};

struct MeshGpu {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
};

// A unit mesh in its own buffers, with the instance attributes (3 to 10) stepping per instance.
MeshGpu UploadMesh(const std::vector<MeshVertex>& verts, const std::vector<unsigned short>& idx) {
  MeshGpu g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)),
               verts.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(),
               GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(idx.size());
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  for (GLuint a = 3; a <= 10; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return g;
}

void DeleteMesh(MeshGpu& g) {
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  g = {};
}

// A made mesh in its own buffers: its vertices carry what instances carry elsewhere (colour and
// glow); the instance attributes left (place, turn, scale, texture span, lamps) stay constant,
// set before each draw (see SetBakedConstants).
MeshGpu UploadBaked(const std::vector<BakedVertex>& verts, const std::vector<uint32_t>& idx) {
  MeshGpu g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(BakedVertex)),
               verts.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
               idx.data(), GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(idx.size());
  const auto stride = static_cast<GLsizei>(sizeof(BakedVertex));
  auto at = [](size_t field) { return reinterpret_cast<const void*>(field); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(BakedVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(BakedVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BakedVertex, uv)));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(BakedVertex, color)));
  glEnableVertexAttribArray(8);
  glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(BakedVertex, emission)));
  glBindVertexArray(0);
  return g;
}

// A made mesh for the sun's map: corners alone (the shadow shader reads no more).
MeshGpu UploadCorners(const std::vector<float>& xyz, const std::vector<uint32_t>& idx) {
  MeshGpu g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xyz.size() * sizeof(float)), xyz.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
               idx.data(), GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(idx.size());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindVertexArray(0);
  return g;
}

// The instance attributes a made mesh does not carry: no turn, unit scale, the whole texture,
// and the lamps that reach the piece.
void SetBakedConstants(const float lamps[8]) {
  glVertexAttrib3f(3, 0, 0, 0);
  glVertexAttrib4f(4, 0, 0, 0, 1);
  glVertexAttrib3f(5, 1, 1, 1);
  glVertexAttrib4f(7, 0, 0, 1, 1);
  glVertexAttrib4fv(9, lamps);
  glVertexAttrib4fv(10, lamps + 4);
}

// An instance of the unit box filling a world box: for the tests that take instances.
Instance BoxAround(const Vec3& lo, const Vec3& hi) {
  Instance in{};
  const Vec3 c = (lo + hi) * 0.5f;
  in.pos[0] = c.x, in.pos[1] = c.y, in.pos[2] = c.z;
  in.rot[3] = 1;
  in.scale[0] = hi.x - lo.x, in.scale[1] = hi.y - lo.y, in.scale[2] = hi.z - lo.z;
  return in;
}

// An instance's unit mesh as the sun's map sees it: its box's footprint in the map, widened by
// `margin` map units, and its lowest and highest points in the world, the lowest `down` lower.
LightBox BoxInLight(const Instance& in, int bucket, const Mat4& light, float margin, float down) {
  const engine::Quat q{in.rot[0], in.rot[1], in.rot[2], in.rot[3]};
  const bool flat = BucketMesh(bucket) == static_cast<int>(engine::Mesh::kPlane);
  const Vec3 half[3] = {q.Rotate({std::fabs(in.scale[0]) * 0.5f, 0, 0}),
                        q.Rotate({0, flat ? 0.0f : std::fabs(in.scale[1]) * 0.5f, 0}),
                        q.Rotate({0, 0, std::fabs(in.scale[2]) * 0.5f})};
  float c[4];
  light.Apply({in.pos[0], in.pos[1], in.pos[2]}, c);  // the sun's view is flat: w is 1
  float ex = margin, ey = margin, eh = 0;
  for (const Vec3& h : half) {
    ex += std::fabs(light.at(0, 0) * h.x + light.at(0, 1) * h.y + light.at(0, 2) * h.z);
    ey += std::fabs(light.at(1, 0) * h.x + light.at(1, 1) * h.y + light.at(1, 2) * h.z);
    eh += std::fabs(h.y);
  }
  return {c[0] - ex, c[1] - ey, c[0] + ex, c[1] + ey, in.pos[1] - eh - down, in.pos[1] + eh};
}

Vec3 Normalize(const Vec3& v) {
  const float l = v.Length();
  return l > 1e-6f ? v / l : Vec3{0, -1, 0};
}

// The six planes of a view-projection, to leave out instances that cannot be seen.
struct Frustum {
  float planes[6][4];
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i)
      for (int sgn = 0; sgn < 2; ++sgn) {
        float* p = planes[i * 2 + sgn];
        const float k = sgn ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + k * m.at(i, c);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0)
          for (int c = 0; c < 4; ++c) p[c] /= len;
      }
  }
  // Whether the instance's bounding sphere reaches inside.
  bool Sees(const Instance& in) const {
    const float r = 0.5f * std::sqrt(in.scale[0] * in.scale[0] + in.scale[1] * in.scale[1] +
                                     in.scale[2] * in.scale[2]);
    for (const auto& p : planes)
      if (p[0] * in.pos[0] + p[1] * in.pos[1] + p[2] * in.pos[2] + p[3] < -r) return false;
    return true;
  }
};

engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Uniform locations of the world shaders, looked up once when each is built.
struct WorldUniforms {
  GLint view_proj = -1, light_view_proj = -1, to_light = -1, light_color = -1, ambient = -1,
        fog_color = -1, cam_pos = -1, fog = -1, shadow_texel = -1, shadow_strength = -1,
        point_pos = -1, point_color = -1;
  void LookUp(GLuint p) {
    auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
    view_proj = u("uViewProj");
    light_view_proj = u("uLightViewProj");
    to_light = u("uToLight");
    light_color = u("uLightColor");
    ambient = u("uAmbient");
    fog_color = u("uFogColor");
    cam_pos = u("uCamPos");
    fog = u("uFog");
    shadow_texel = u("uShadowTexel");
    shadow_strength = u("uShadowStrength");
    point_pos = u("uPointPos");
    point_color = u("uPointColor");
  }
};

struct SkyUniforms {
  GLint right = -1, up = -1, forward = -1, tan = -1, zenith = -1, horizon = -1, bottom = -1;
  void LookUp(GLuint p) {
    auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
    right = u("uRight");
    up = u("uUp");
    forward = u("uForward");
    tan = u("uTan");
    zenith = u("uZenith");
    horizon = u("uHorizon");
    bottom = u("uBottom");
  }
};

// What the passes of one world frame share: the camera's and the sun's views.
struct FrameView {
  Mat4 view_proj, light_view_proj;
  Vec3 right, up, fwd, light_dir;
  float tan_x = 1, tan_y = 1;
  float shadow_texel = 1.0f / kShadowSize, map_per_m = 0;
  engine::Color horizon, zenith;
  bool refresh_shadow = false;
};

}  // namespace

// [SECTION] The renderer's state (Renderer::Impl) and its cached uniform locations

struct Renderer::Impl {
  bool gles = false;
  int width = 1, height = 1;
  GLuint world = 0, world_lamps = 0, shadow = 0, sky = 0, ui = 0, ui_text = 0, occlude = 0;
  // The world shader without the shadow map's samples, for what no sun shadow can reach. Built
  // once a world has been shown, so the first frame comes sooner; until then the full shader
  // draws it all, with the same picture.
  GLuint world_no_shadow = 0;
  bool no_shadow_tried = false;
  int worlds_drawn = 0;
  GLuint occlude_vao = 0, occlude_vbo = 0;
  std::vector<float> occluders;   // x, y pairs, two triangles a rectangle, window pixels
  std::vector<ScreenRect> cover;  // the same rectangles, to leave out what lies wholly behind
  Mat4 view_proj;                 // the camera's, this frame
  std::array<MeshGpu, kMeshCount> meshes{};
  std::array<MeshGpu, kMeshCount> caster_meshes{};  // for the shadow map: the same or coarser
  std::array<GLuint, kTextureCount> textures{};
  GLuint instance_vbo = 0;
  GLuint shadow_fbo = 0, shadow_tex = 0;
  // The sun's map of the settled pieces alone, drawn again only when they or the sun's view
  // change; each fresh map starts as a copy of it, and the moving casters are drawn on top.
  GLuint still_fbo = 0, still_tex = 0;
  uint64_t still_signature = 0;
  bool still_drawn = false;
  // The world at a share of the frame's pixels (world_scale below 1): drawn into scaled_fbo,
  // then stretched over the frame before the UI. world_fbo is where the world goes this frame.
  float world_scale = 1;
  GLuint scaled_fbo = 0, scaled_color = 0, scaled_depth = 0, present = 0;
  int scaled_w = 0, scaled_h = 0;
  GLuint world_fbo = 0;
  int world_w = 1, world_h = 1;
  GLuint sky_vao = 0;
  GLuint ui_vao = 0, ui_vbo = 0, atlas_tex = 0;
  Mat4 shadow_view_proj;
  int shadow_age = 0;
  bool shadow_valid = false;
  uint64_t shadow_signature = 0;  // of the casters and the sun's view the map holds
  bool shadow_drawn = false;      // whether the map holds anything yet
  // Where the casters in the map lie as the sun sees them, and the map's units per metre; with
  // no sun (`sun_shadows` false) nothing is shadowed at all.
  ShadowReach reach;
  float reach_per_m = 0;
  bool sun_shadows = false, sun_from_above = false;
  std::vector<Staged> staging;
  // This frame's lamps (the nearest to the camera) and where each reaches.
  std::array<const FrameScene::PointLight*, kMaxPointLights> lamps{};
  int lamp_count = 0;
  UiRuns ui_runs;
  std::vector<UiVertex> text_vertices;  // one text's, on their way to the runs
  // The pictures UI images carry (the QR code): this build's, and a texture for each, uploaded
  // once and dropped once no image holds its picture.
  std::vector<std::shared_ptr<const engine::Picture>> ui_pictures;
  struct PictureTexture {
    std::weak_ptr<const engine::Picture> from;
    GLuint tex = 0;
  };
  std::vector<PictureTexture> picture_textures;
  GLuint TextureFor(const std::shared_ptr<const engine::Picture>& p);
  std::vector<GlyphQuad> glyphs;
  struct Range {
    int bucket;
    GLint first;
    GLsizei count;
    bool lamps = false;  // drawn by the variant with the lamp loop
    bool shadow = true;  // false: no sun shadow reaches it, drawn without the map's samples
  };
  std::vector<Range> opaque_ranges, shadow_ranges, blended_ranges, particle_ranges;
  // Uniform locations: the world shaders' by program (with lamps, plain, without the map).
  WorldUniforms world_lamps_u, world_u, world_no_shadow_u;
  SkyUniforms sky_u;
  GLint shadow_light_u = -1, occlude_screen_u = -1, ui_screen_u = -1, ui_text_screen_u = -1;

  // Settled subtrees made into static meshes, by object id: kept while the walk lists them
  // with the same look and place.
  struct SettledGpu {
    uint32_t look = 0;
    float place[10] = {};  // the root's position, turn and scale when made
    struct Piece {
      int texture = 0;
      bool casts = false;
      MeshGpu look, caster;
    };
    std::vector<Piece> pieces;
    Vec3 lo, hi;
    bool casts = false;
    long seen = -1;
    // This frame: whether the camera and the sun see it, and the lamps that reach it.
    bool in_view = false, in_sun = false;
    float lamps[kLampsPerInstance] = {};
  };
  std::unordered_map<uint64_t, SettledGpu> settled;
  std::vector<SettledGpu*> settled_frame;  // this frame's, in walk order
  std::unique_ptr<UnitMeshes> units;       // the unit meshes on the CPU, to make pieces from
  FrameScene settled_scratch;
  long world_frames = 0;
  bool timing = false;
  GLuint fragment_query = 0;  // counts the opaque world's shaded fragments while timing
  PassTimes times;
  double ui_build_ms = 0, ui_build_text_ms = 0;  // CPU side of the UI, built ahead of the frame
  std::chrono::steady_clock::time_point mark;

  // Waits until the GL has drawn everything asked so far. A browser's glFinish returns before
  // its GPU process has drawn; reading a pixel back waits for it.
  void WaitForGl() {
    glFinish();
    if (gles) {
      unsigned char px[4];
      glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
  }
  // Pass timing: waits for the GL, then books the time since the last mark to `slot`.
  void Mark(double& slot) {
    if (!timing) return;
    WaitForGl();
    const auto now = std::chrono::steady_clock::now();
    slot += std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
  }

  void ChooseWorldTarget();
  void ShowWorld();
  void ChooseLamps(const FrameScene& scene);
  void SetPointLights();
  void Stage(const Instance& in, bool lit);
  // The lamps (indices into this frame's) whose reach meets a sphere, -1 after the last.
  void LampsReaching(const float pos[3], float radius, float out[kLampsPerInstance]) const;
  void StageTiles(const Instance& in, const Frustum& view);
  // Whether a sun shadow may fall on the instance: false only when it surely cannot.
  bool InShadowReach(const Instance& in, int bucket) const;
  void BindSamplers(GLuint world_program);
  void PrepareNoShadow();
  bool BehindUi(const Instance& in) const;
  void BindInstances(GLint first);
  // `caster`: for the sun's map, with the meshes kept for it.
  void DrawRange(const Range& r, int& calls, bool caster = false);
  void DrawWorldRanges(const std::vector<Range>& ranges, int& calls, bool textured);
  void PushRanges(int bucket, GLint first, const Vec3& eye, std::vector<Range>& ranges);
  // Settled pieces: made (again) as the walk asks, left out when it no longer lists them.
  void KeepSettled(const FrameScene& scene);
  void MakeSettled(const SettledRef& ref, SettledGpu& g);
  void DropSettled(SettledGpu& g);
  void DrawSettled(bool casters, int& calls);
  // Puts the settled casters' part of the sun's map into the bound map: copied from the still
  // map, which is drawn first when it is out of date. False when this GL cannot keep one.
  bool CopyStillMap(const FrameView& v, int& calls);

  // The world's passes, in order.
  void ChooseViews(const FrameScene& scene, FrameView& v);
  void StageWorld(const FrameScene& scene, const FrameView& v);
  bool ShadowChanged(const FrameView& v);
  void ShadowPass(const FrameView& v, int& calls);
  void UiDepthPass(int& calls);
  void OpaquePass(const FrameScene& scene, const FrameView& v, int& calls);
  void ParticlePass(int& calls);
  void SkyPass(const FrameView& v, int& calls);
  void BlendedPass(int& calls);

  void PushRect(const engine::Rect& r, const engine::Color& top, const engine::Color& bottom,
                float radius, float fill);
  void PushText(const UiItem& item, Fonts& fonts);
  void PushPicture(const UiItem& item);
};

// [SECTION] Start-up and tear-down: shaders, unit meshes, textures, the shadow map

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  Impl& m = *impl_;
  if (!m.world) return;  // never initialised: no context to clean up in
  for (auto& [id, g] : m.settled) m.DropSettled(g);
  for (size_t k = 0; k < m.meshes.size(); ++k) {
    if (m.caster_meshes[k].vao != m.meshes[k].vao) DeleteMesh(m.caster_meshes[k]);
    DeleteMesh(m.meshes[k]);
  }
  glDeleteTextures(kTextureCount, m.textures.data());
  glDeleteBuffers(1, &m.instance_vbo);
  glDeleteFramebuffers(1, &m.shadow_fbo);
  glDeleteTextures(1, &m.shadow_tex);
  if (m.fragment_query) glDeleteQueries(1, &m.fragment_query);
  if (m.still_fbo) {
    glDeleteFramebuffers(1, &m.still_fbo);
    glDeleteTextures(1, &m.still_tex);
  }
  glDeleteVertexArrays(1, &m.sky_vao);
  glDeleteVertexArrays(1, &m.ui_vao);
  glDeleteBuffers(1, &m.ui_vbo);
  glDeleteTextures(1, &m.atlas_tex);
  for (const auto& p : m.picture_textures) glDeleteTextures(1, &p.tex);
  glDeleteVertexArrays(1, &m.occlude_vao);
  glDeleteBuffers(1, &m.occlude_vbo);
  if (m.scaled_fbo) {
    glDeleteFramebuffers(1, &m.scaled_fbo);
    glDeleteTextures(1, &m.scaled_color);
    glDeleteRenderbuffers(1, &m.scaled_depth);
    glDeleteProgram(m.present);
  }
  for (GLuint p :
       {m.world, m.world_lamps, m.world_no_shadow, m.shadow, m.sky, m.ui, m.ui_text, m.occlude})
    glDeleteProgram(p);
}

bool Renderer::Init(bool gles, const std::vector<MipChain>& textures, std::string* error) {
  Impl& m = *impl_;
  m.gles = gles;
  m.world = Program(kWorldVs, kWorldFs, gles, error);
  m.world_lamps = m.world ? Program(kWorldVs, kWorldFs, gles, error, "#define LAMPS\n") : 0;
  m.shadow = m.world_lamps ? Program(kShadowVs, kShadowFs, gles, error) : 0;
  m.sky = m.shadow ? Program(kSkyVs, kSkyFs, gles, error) : 0;
  m.ui = m.sky ? Program(kUiVs, kUiFs, gles, error) : 0;
  m.ui_text = m.ui ? Program(kUiVs, kUiFs, gles, error, "#define GLYPHS\n") : 0;
  m.occlude = m.ui_text ? Program(kOccludeVs, kOccludeFs, gles, error) : 0;
  if (!m.occlude) return false;
  // Every shader is built: the GL may drop its compiler's working state (Mesa's built-in
  // function library alone is several megabytes); a later compile brings it back.
  glReleaseShaderCompiler();
  glGenVertexArrays(1, &m.occlude_vao);
  glBindVertexArray(m.occlude_vao);
  glGenBuffers(1, &m.occlude_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.occlude_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);

  glGenBuffers(1, &m.instance_vbo);
  for (int k = 0; k < kMeshCount; ++k) {
    std::vector<unsigned short> idx;
    std::vector<MeshVertex> verts = BuildUnitMesh(k, idx);
    m.meshes[static_cast<size_t>(k)] = UploadMesh(verts, idx);
    // The sun's map sees round shapes a few texels wide: fewer sides draw the same shadow.
    verts = BuildUnitMesh(k, idx, MeshDetail::kCoarse);
    m.caster_meshes[static_cast<size_t>(k)] =
        idx.size() == static_cast<size_t>(m.meshes[static_cast<size_t>(k)].index_count)
            ? m.meshes[static_cast<size_t>(k)]
            : UploadMesh(verts, idx);
  }
  glBindVertexArray(0);

  glGenTextures(kTextureCount, m.textures.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int t = 0; t < kTextureCount; ++t) {
    // Painted elsewhere, mipmaps included: the GL's own mipmap path costs a shader compile.
    MipChain painted;
    if (static_cast<size_t>(t) >= textures.size()) painted = PaintMips(t);
    const MipChain& chain =
        static_cast<size_t>(t) < textures.size() ? textures[static_cast<size_t>(t)] : painted;
    glBindTexture(GL_TEXTURE_2D, m.textures[static_cast<size_t>(t)]);
    for (size_t level = 0; level < chain.size(); ++level)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, chain[level].width,
                   chain[level].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, chain[level].rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.size() - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  glGenTextures(1, &m.shadow_tex);
  glBindTexture(GL_TEXTURE_2D, m.shadow_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &m.shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m.shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.shadow_tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool fbo_ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!fbo_ok) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }

  glGenVertexArrays(1, &m.sky_vao);

  glGenVertexArrays(1, &m.ui_vao);
  glBindVertexArray(m.ui_vao);
  glGenBuffers(1, &m.ui_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.ui_vbo);
  const auto ui_stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ui_stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, lx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ui_stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, s0)));
  glBindVertexArray(0);

  glGenTextures(1, &m.atlas_tex);
  glBindTexture(GL_TEXTURE_2D, m.atlas_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  for (GLuint p : {m.world, m.world_lamps}) m.BindSamplers(p);
  glUseProgram(m.ui_text);
  glUniform1i(glGetUniformLocation(m.ui_text, "uAtlas"), 0);
  glUseProgram(0);
  m.world_u.LookUp(m.world);
  m.world_lamps_u.LookUp(m.world_lamps);
  m.sky_u.LookUp(m.sky);
  m.shadow_light_u = glGetUniformLocation(m.shadow, "uLightViewProj");
  m.occlude_screen_u = glGetUniformLocation(m.occlude, "uScreen");
  m.ui_screen_u = glGetUniformLocation(m.ui, "uScreen");
  m.ui_text_screen_u = glGetUniformLocation(m.ui_text, "uScreen");
  m.units = std::make_unique<UnitMeshes>();
  return true;
}

void Renderer::BeginFrame(int width, int height) {
  Impl& m = *impl_;
  m.width = std::max(1, width);
  m.height = std::max(1, height);
  m.ChooseWorldTarget();
  draw_calls_ = 0;
  m.times = {};
  if (m.timing) {
    m.WaitForGl();
    m.mark = std::chrono::steady_clock::now();
  }
}

void Renderer::set_world_scale(float scale) {
  impl_->world_scale = std::isfinite(scale) ? std::clamp(scale, kMinWorldScale, 1.0f) : 1.0f;
}

float Renderer::worldScale() const {
  return impl_->world_scale;
}

// [SECTION] The world's target: the frame, or a scaled buffer stretched over it

// The frame itself, or the scaled target (made or resized as the frame's size asks).
void Renderer::Impl::ChooseWorldTarget() {
  world_w = width;
  world_h = height;
  world_fbo = 0;
  if (world_scale >= 1) return;
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * world_scale)));
  const int h =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * world_scale)));
  if (!scaled_fbo) {
    std::string error;
    present = Program(kPresentVs, kPresentFs, gles, &error);
    if (!present) {
      world_scale = 1;  // this GL cannot: the world at full size, as without scaling
      return;
    }
    glUseProgram(present);
    glUniform1i(glGetUniformLocation(present, "uWorld"), 0);
    glUseProgram(0);
    glGenFramebuffers(1, &scaled_fbo);
    glGenTextures(1, &scaled_color);
    glGenRenderbuffers(1, &scaled_depth);
  }
  if (w != scaled_w || h != scaled_h) {
    glBindTexture(GL_TEXTURE_2D, scaled_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, scaled_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
      world_scale = 1;  // this GL cannot: the world at full size, as without scaling
      return;
    }
    scaled_w = w;
    scaled_h = h;
  }
  world_fbo = scaled_fbo;
  world_w = w;
  world_h = h;
}

// A scaled world stretched over the whole frame, smoothly; the UI then draws on top.
void Renderer::Impl::ShowWorld() {
  if (!world_fbo) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(present);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scaled_color);
  glBindVertexArray(sky_vao);  // no attributes: the corners come from the vertex id
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void Renderer::set_pass_timing(bool on) {
  impl_->timing = on;
}

const PassTimes& Renderer::passTimes() const {
  return impl_->times;
}

// [SECTION] Staging: instances, lamps, tiles, what the sun and the UI hide

void Renderer::Impl::BindInstances(GLint first) {
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  const auto stride = static_cast<GLsizei>(sizeof(Staged));
  auto at = [&](size_t field) {
    return reinterpret_cast<const void*>(static_cast<size_t>(first) * sizeof(Staged) + field);
  };
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, pos)));
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, rot)));
  glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, scale)));
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, uv)));
  glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Staged, lamps)));
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                        at(offsetof(Staged, lamps) + 4 * sizeof(float)));
}

void Renderer::Impl::DrawRange(const Range& r, int& calls, bool caster) {
  const MeshGpu& g = (caster ? caster_meshes : meshes)[static_cast<size_t>(BucketMesh(r.bucket))];
  glBindVertexArray(g.vao);
  BindInstances(r.first);
  glDrawElementsInstanced(GL_TRIANGLES, g.index_count, GL_UNSIGNED_SHORT, nullptr, r.count);
  ++calls;
}

void Renderer::Impl::ChooseLamps(const FrameScene& scene) {
  // The nearest lamps win when there are more than the shader takes.
  std::array<float, kMaxPointLights> far{};
  int n = 0;
  for (const FrameScene::PointLight& l : scene.point_lights) {
    const Vec3 d = l.position - scene.camera_pos;
    const float dist = d.Dot(d);
    if (n < kMaxPointLights) {
      lamps[static_cast<size_t>(n)] = &l;
      far[static_cast<size_t>(n++)] = dist;
      continue;
    }
    const auto worst = std::max_element(far.begin(), far.end());
    if (dist < *worst) {
      lamps[static_cast<size_t>(worst - far.begin())] = &l;
      *worst = dist;
    }
  }
  lamp_count = n;
}

// Ranges for what was staged from `first` on: instances no lamp reaches first, then the rest,
// so each part is drawn by its own shader variant. Each part runs near to far from `eye`: what
// is hidden behind a nearer thing then fails the depth test before it is shaded.
void Renderer::Impl::PushRanges(int bucket, GLint first, const Vec3& eye,
                                std::vector<Range>& ranges) {
  const auto begin = staging.begin() + first;
  const auto lit =
      std::stable_partition(begin, staging.end(), [](const Staged& s) { return s.lamps[0] < 0; });
  // Among those without lamps, first what a sun shadow may reach, then what it cannot.
  const auto open = std::stable_partition(
      begin, lit, [this, bucket](const Staged& s) { return InShadowReach(s.in, bucket); });
  const auto nearer = [&eye](const Staged& a, const Staged& b) {
    const auto d2 = [&eye](const Staged& s) {
      const float dx = s.in.pos[0] - eye.x, dy = s.in.pos[1] - eye.y, dz = s.in.pos[2] - eye.z;
      return dx * dx + dy * dy + dz * dz;
    };
    return d2(a) < d2(b);
  };
  std::stable_sort(begin, open, nearer);
  std::stable_sort(open, lit, nearer);
  std::stable_sort(lit, staging.end(), nearer);
  if (open != begin) ranges.push_back({bucket, first, static_cast<GLsizei>(open - begin), false});
  if (lit != open)
    ranges.push_back({bucket, static_cast<GLint>(open - staging.begin()),
                      static_cast<GLsizei>(lit - open), false, false});
  if (lit != staging.end())
    ranges.push_back({bucket, static_cast<GLint>(lit - staging.begin()),
                      static_cast<GLsizei>(staging.end() - lit), true});
}

void Renderer::Impl::DrawWorldRanges(const std::vector<Range>& ranges, int& calls, bool textured) {
  GLuint in_use = 0;
  for (const Range& r : ranges) {
    const GLuint p = r.lamps ? world_lamps : r.shadow ? world : world_no_shadow;
    if (p != in_use) glUseProgram(in_use = p);
    if (textured)
      glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(BucketTexture(r.bucket))]);
    DrawRange(r, calls);
  }
}

void Renderer::Impl::SetPointLights() {
  std::array<float, 4 * kMaxPointLights> pos{};
  std::array<float, 3 * kMaxPointLights> color{};
  for (int i = 0; i < lamp_count; ++i) {
    const FrameScene::PointLight& l = *lamps[static_cast<size_t>(i)];
    const size_t p = static_cast<size_t>(i) * 4, c = static_cast<size_t>(i) * 3;
    pos[p] = l.position.x;
    pos[p + 1] = l.position.y;
    pos[p + 2] = l.position.z;
    pos[p + 3] = 1.0f / l.range;
    color[c] = l.color.r * l.intensity;
    color[c + 1] = l.color.g * l.intensity;
    color[c + 2] = l.color.b * l.intensity;
  }
  if (lamp_count == 0) return;
  glUseProgram(world_lamps);
  glUniform4fv(world_lamps_u.point_pos, lamp_count, pos.data());
  glUniform3fv(world_lamps_u.point_color, lamp_count, color.data());
}

// Adds an instance to the upload with the lamps whose reach meets its bounding sphere: the
// nearest when more than an instance takes, listed in the frame's lamp order.
void Renderer::Impl::Stage(const Instance& in, bool lit) {
  Staged& st = staging.emplace_back();
  st.in = in;
  std::fill(std::begin(st.lamps), std::end(st.lamps), -1.0f);
  if (!lit || lamp_count == 0) return;
  const float r = 0.5f * std::sqrt(in.scale[0] * in.scale[0] + in.scale[1] * in.scale[1] +
                                   in.scale[2] * in.scale[2]);
  LampsReaching(in.pos, r, st.lamps);
}

void Renderer::Impl::LampsReaching(const float pos[3], float r,
                                   float out[kLampsPerInstance]) const {
  std::fill(out, out + kLampsPerInstance, -1.0f);
  std::array<std::pair<float, int>, kMaxPointLights> near{};
  int n = 0;
  for (int k = 0; k < lamp_count; ++k) {
    const FrameScene::PointLight& l = *lamps[static_cast<size_t>(k)];
    const float dx = l.position.x - pos[0], dy = l.position.y - pos[1], dz = l.position.z - pos[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float reach = l.range + r;
    if (d2 < reach * reach) near[static_cast<size_t>(n++)] = {d2, k};
  }
  if (n > kLampsPerInstance) {
    std::partial_sort(near.begin(), near.begin() + kLampsPerInstance, near.begin() + n);
    n = kLampsPerInstance;
  }
  std::sort(near.begin(), near.begin() + n,
            [](const auto& a, const auto& b) { return a.second < b.second; });
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(near[static_cast<size_t>(i)].second);
}

void Renderer::Impl::BindSamplers(GLuint p) {
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uTex"), 0);
  glUniform1i(glGetUniformLocation(p, "uShadow"), 1);  // -1, and so ignored, without the map
}

void Renderer::Impl::PrepareNoShadow() {
  if (world_no_shadow || no_shadow_tried || worlds_drawn == 0) return;
  no_shadow_tried = true;
  // The same source as the world shader's: should it fail all the same, that one draws it all.
  world_no_shadow = Program(kWorldVs, kWorldFs, gles, nullptr, "#define NO_SHADOW\n");
  if (world_no_shadow) {
    BindSamplers(world_no_shadow);
    world_no_shadow_u.LookUp(world_no_shadow);
  }
  glReleaseShaderCompiler();  // as after the start's builds: the compiler's state is large
}

bool Renderer::Impl::InShadowReach(const Instance& in, int bucket) const {
  if (!world_no_shadow) return true;
  if (!sun_shadows) return false;
  if (!sun_from_above) return true;
  // Room for the shader's lookup, which steps 0.04 out along the normal (downwards too, but
  // never for a plane facing up) and filters over less than two texels each way.
  const bool up = BucketMesh(bucket) == static_cast<int>(engine::Mesh::kPlane) &&
                  engine::Quat{in.rot[0], in.rot[1], in.rot[2], in.rot[3]}.Rotate({0, 1, 0}).y >= 0;
  return reach.Reaches(BoxInLight(in, bucket, shadow_view_proj,
                                  0.05f * reach_per_m + 3.0f * 2.0f / kShadowSize,
                                  up ? 0.0f : 0.05f));
}

// Whether the instance lies wholly behind one solid piece of UI, whose depth, drawn first,
// would turn away every pixel of it anyway.
bool Renderer::Impl::BehindUi(const Instance& in) const {
  if (cover.empty()) return false;
  const float r = 0.5f * std::sqrt(in.scale[0] * in.scale[0] + in.scale[1] * in.scale[1] +
                                   in.scale[2] * in.scale[2]);
  ScreenRect on{};
  if (!SphereOnScreen(view_proj, {in.pos[0], in.pos[1], in.pos[2]}, r, static_cast<float>(width),
                      static_cast<float>(height), on))
    return false;
  for (const ScreenRect& c : cover)
    if (c.Contains(on)) return true;
  return false;
}

// A large plane as a grid of tiles covering the same ground with the same texture mapping
// (the unit plane's u runs along x and v along z, both from the -x -z corner).
void Renderer::Impl::StageTiles(const Instance& in, const Frustum& view) {
  const auto tiles = [](float size) {
    return std::clamp(static_cast<int>(std::ceil(std::fabs(size) / kTileSize)), 1,
                      kMaxTilesPerSide);
  };
  const int nx = tiles(in.scale[0]), nz = tiles(in.scale[2]);
  // Tiles let each pay only for its own lamps, and those no shadow reaches skip the sun's map.
  if (nx * nz == 1 || (lamp_count == 0 && !sun_shadows)) {
    Stage(in, true);
    return;
  }
  const engine::Quat q{in.rot[0], in.rot[1], in.rot[2], in.rot[3]};
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      // The tile's share of the unit plane's 0..1 along x and z.
      float x0, x1, z0, z1;
      TileSpan(i, nx, kTileOverlap, x0, x1);
      TileSpan(j, nz, kTileOverlap, z0, z1);
      const float cx = -0.5f + 0.5f * (x0 + x1), cz = -0.5f + 0.5f * (z0 + z1);
      const Vec3 off = q.Rotate({cx * in.scale[0], 0, cz * in.scale[2]});
      Instance t = in;
      t.pos[0] += off.x, t.pos[1] += off.y, t.pos[2] += off.z;
      t.scale[0] *= x1 - x0, t.scale[2] *= z1 - z0;
      t.uv[0] += in.uv[2] * x0;
      t.uv[1] += in.uv[3] * z0;
      t.uv[2] *= x1 - x0, t.uv[3] *= z1 - z0;
      if (view.Sees(t) && !BehindUi(t)) Stage(t, true);
    }
}

// [SECTION] Settled pieces: a finished building made once into static meshes

void Renderer::Impl::DropSettled(SettledGpu& g) {
  for (auto& p : g.pieces) {
    if (p.caster.vao && p.caster.vao != p.look.vao) DeleteMesh(p.caster);
    DeleteMesh(p.look);
  }
  g.pieces.clear();
}

void Renderer::Impl::MakeSettled(const SettledRef& ref, SettledGpu& g) {
  DropSettled(g);
  settled_scratch.Clear();
  WalkSettled(ref, settled_scratch);
  const BakedGroup baked = BakeGroup(settled_scratch, *units);
  g.casts = false;
  for (const BakedPiece& b : baked.pieces) {
    SettledGpu::Piece& p = g.pieces.emplace_back();
    p.texture = b.texture;
    p.casts = b.casts;
    p.look = UploadBaked(b.vertices, b.indices);
    if (b.casts)
      p.caster = b.caster_is_look ? p.look : UploadCorners(b.caster_vertices, b.caster_indices);
    g.casts = g.casts || b.casts;
  }
  glBindVertexArray(0);
  g.lo = baked.lo;
  g.hi = baked.hi;
  g.look = ref.look;
}

// The walk's settled subtrees: each made when it first comes or looks different, and what the
// walk no longer lists let go. Costs one lookup a subtree while nothing changes.
void Renderer::Impl::KeepSettled(const FrameScene& scene) {
  ++world_frames;
  settled_frame.clear();
  for (const SettledRef& ref : scene.settled) {
    SettledGpu& g = settled[ref.id];
    const float place[10] = {ref.pos.x, ref.pos.y, ref.pos.z,   ref.rot.x,   ref.rot.y,
                             ref.rot.z, ref.rot.w, ref.scale.x, ref.scale.y, ref.scale.z};
    if (g.seen < 0 || g.look != ref.look || std::memcmp(place, g.place, sizeof place) != 0) {
      MakeSettled(ref, g);
      std::memcpy(g.place, place, sizeof place);
    }
    g.seen = world_frames;
    if (!g.pieces.empty()) settled_frame.push_back(&g);
  }
  const auto d2 = [&scene](const SettledGpu* g) {
    return (((g->lo + g->hi) * 0.5f) - scene.camera_pos).SqrLength();
  };
  std::stable_sort(settled_frame.begin(), settled_frame.end(),
                   [&d2](const SettledGpu* a, const SettledGpu* b) { return d2(a) < d2(b); });
  if (settled.size() == settled_frame.size()) return;
  for (auto it = settled.begin(); it != settled.end();)
    if (it->second.seen != world_frames) {
      DropSettled(it->second);
      it = settled.erase(it);
    } else {
      ++it;
    }
}

// The settled pieces the camera sees (or, `casters`, those the sun sees that cast), one draw
// each. The program is chosen here for the camera's; the caller has set the sun's.
void Renderer::Impl::DrawSettled(bool casters, int& calls) {
  GLuint in_use = 0;
  for (SettledGpu* g : settled_frame) {
    if (casters ? !(g->in_sun && g->casts) : !g->in_view) continue;
    if (!casters) {
      const GLuint p = g->lamps[0] >= 0 ? world_lamps : world;
      if (p != in_use) glUseProgram(in_use = p);
    }
    SetBakedConstants(g->lamps);
    for (const SettledGpu::Piece& piece : g->pieces) {
      if (casters && !piece.casts) continue;
      const MeshGpu& mesh = casters ? piece.caster : piece.look;
      if (!casters) glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(piece.texture)]);
      glBindVertexArray(mesh.vao);
      glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
      ++calls;
    }
  }
}

// [SECTION] The world's passes: views, staging, shadow map, UI depth, opaque, particles, sky,
//           see-through

void Renderer::DrawWorld(const FrameScene& scene) {
  Impl& m = *impl_;
  FrameView v;
  const engine::Color sky = scene.sky;
  v.horizon = Mix(sky, {1, 1, 1, 1}, 0.45f);
  v.zenith = {sky.r * 0.82f, sky.g * 0.88f, sky.b * 0.98f, 1};
  glBindFramebuffer(GL_FRAMEBUFFER, m.world_fbo);
  glViewport(0, 0, m.world_w, m.world_h);
  glClearColor(v.horizon.r, v.horizon.g, v.horizon.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!scene.has_camera) {
    m.ShowWorld();
    m.Mark(m.times.world);
    return;
  }
  m.PrepareNoShadow();
  m.ChooseViews(scene, v);
  m.KeepSettled(scene);
  m.StageWorld(scene, v);

  int calls = 0;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  // The view mirrors z, so outward faces arrive clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  if (m.ShadowChanged(v)) m.ShadowPass(v, calls);
  glViewport(0, 0, m.world_w, m.world_h);
  m.UiDepthPass(calls);
  m.OpaquePass(scene, v, calls);
  m.ParticlePass(calls);
  m.SkyPass(v, calls);
  m.BlendedPass(calls);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  m.ShowWorld();
  draw_calls_ += calls;
  ++m.worlds_drawn;
  m.Mark(m.times.world);
}

// The camera's view and the sun's: the shadow map covers what the camera sees of the ground and
// a little above it, and is drawn afresh every other frame.
void Renderer::Impl::ChooseViews(const FrameScene& scene, FrameView& v) {
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Mat4 view = ViewMatrix(scene.camera_pos, scene.camera_rot);
  const Mat4 proj = Perspective(scene.fov, aspect, std::max(0.01f, scene.near_clip),
                                std::max(scene.near_clip + 1.0f, scene.far_clip));
  v.view_proj = proj * view;
  view_proj = v.view_proj;
  v.right = scene.camera_rot.Rotate({1, 0, 0});
  v.up = scene.camera_rot.Rotate({0, 1, 0});
  v.fwd = scene.camera_rot.Rotate({0, 0, 1});
  v.tan_y = std::tan(scene.fov * engine::kDegToRad * 0.5f);
  v.tan_x = v.tan_y * aspect;

  v.light_dir = Normalize(scene.light_dir);
  const Vec3 light_dir = v.light_dir;
  {
    const Vec3 hint = std::fabs(light_dir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 lr = Normalize(hint.Cross(light_dir));
    const Vec3 lu = light_dir.Cross(lr);
    Mat4 lv;
    const Vec3 rows[3] = {lr, lu, -light_dir};
    for (int r = 0; r < 3; ++r) {
      lv.at(r, 0) = rows[r].x;
      lv.at(r, 1) = rows[r].y;
      lv.at(r, 2) = rows[r].z;
      lv.at(r, 3) = 0;
    }
    const float reach_m = std::min(scene.far_clip, 90.0f);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    auto include = [&](const Vec3& p) {
      float q[4];
      lv.Apply(p, q);
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], q[k]);
        hi[k] = std::max(hi[k], q[k]);
      }
    };
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        const Vec3 dir = Normalize(v.fwd + v.right * (sx * v.tan_x) + v.up * (sy * v.tan_y));
        float t = reach_m;
        if (dir.y < -1e-4f) t = std::min(reach_m, -scene.camera_pos.y / dir.y);
        const Vec3 g = scene.camera_pos + dir * std::max(t, 0.0f);
        include({g.x, 0, g.z});
        include({g.x, 6, g.z});
      }
    // Snap to whole texels so the shadows do not crawl as the camera moves.
    const float span = std::max(hi[0] - lo[0], hi[1] - lo[1]) + 2.0f;
    const float texel = span / kShadowSize;
    const float cx = std::floor((lo[0] + hi[0]) * 0.5f / texel) * texel;
    const float cy = std::floor((lo[1] + hi[1]) * 0.5f / texel) * texel;
    const Mat4 lp = Ortho(cx - span / 2, cx + span / 2, cy - span / 2, cy + span / 2,
                          -hi[2] - 40.0f, -lo[2] + 10.0f);
    v.light_view_proj = lp * lv;
    v.shadow_texel = 0.75f / kShadowSize;
    v.map_per_m = 2.0f / span;
  }
  v.refresh_shadow = scene.has_light && (shadow_age >= 1 || !shadow_valid);
  if (v.refresh_shadow) {
    shadow_view_proj = v.light_view_proj;
    reach_per_m = v.map_per_m;
    shadow_age = 0;
    shadow_valid = true;
  } else {
    v.light_view_proj = shadow_view_proj;  // the map as it was drawn
    ++shadow_age;
  }
  if (!scene.has_light) shadow_valid = false;
  sun_shadows = scene.has_light;
  sun_from_above = light_dir.y < -0.05f;
}

// Every instance of the frame in one upload: what the camera sees by batch, then what the sun
// sees of the shadow casters, then see-through ones far to near. Whatever lies outside a view
// is left out here, which is far cheaper than letting the rasteriser clip it. Settled pieces
// are only looked at: whether each view sees them, and the lamps that reach them.
void Renderer::Impl::StageWorld(const FrameScene& scene, const FrameView& v) {
  const Frustum camera_view(v.view_proj), sun_view(v.light_view_proj);
  staging.clear();
  opaque_ranges.clear();
  shadow_ranges.clear();
  blended_ranges.clear();
  particle_ranges.clear();
  ChooseLamps(scene);
  // For the camera, with the lamps that reach each instance; for the sun, shapes alone.
  auto stage = [&](int bucket, const std::vector<Instance>& list, const Frustum& f,
                   std::vector<Range>& ranges) {
    const bool lit = &f == &camera_view;
    const bool tiled = lit && BucketMesh(bucket) == static_cast<int>(engine::Mesh::kPlane);
    const auto first = static_cast<GLint>(staging.size());
    for (const Instance& in : list) {
      if (!f.Sees(in) || (lit && BehindUi(in))) continue;
      if (tiled)
        StageTiles(in, f);
      else
        Stage(in, lit);
    }
    if (lit)
      PushRanges(bucket, first, scene.camera_pos, ranges);
    else if (const auto count = static_cast<GLsizei>(staging.size() - static_cast<size_t>(first)))
      ranges.push_back({bucket, first, count});
  };
  const auto box = BucketOf(static_cast<int>(engine::Mesh::kBox), kTexNone, true);
  for (SettledGpu* g : settled_frame) {
    const Instance around = BoxAround(g->lo, g->hi);
    g->in_view = camera_view.Sees(around) && !BehindUi(around);
    g->in_sun = g->casts && v.refresh_shadow && sun_view.Sees(around);
    const float r = 0.5f * (g->hi - g->lo).Length();
    if (g->in_view)
      LampsReaching(around.pos, r, g->lamps);
    else
      std::fill(std::begin(g->lamps), std::end(g->lamps), -1.0f);
  }
  // The sun's casters first: where they lie decides which of the camera's pieces need the map.
  if (v.refresh_shadow) {
    for (int b = 0; b < kBucketCount; ++b)
      if (BucketCasts(b)) stage(b, scene.opaque[static_cast<size_t>(b)], sun_view, shadow_ranges);
    reach.Clear();
    for (const auto& r : shadow_ranges)
      for (GLsizei i = 0; i < r.count; ++i)
        reach.AddCaster(BoxInLight(staging[static_cast<size_t>(r.first + i)].in, r.bucket,
                                   v.light_view_proj, 0, 0));
    for (const SettledGpu* g : settled_frame)
      if (g->in_sun)
        reach.AddCaster(BoxInLight(BoxAround(g->lo, g->hi), box, v.light_view_proj, 0, 0));
  }
  for (int b = 0; b < kBucketCount; ++b) {
    const auto& list = scene.opaque[static_cast<size_t>(b)];
    if (!list.empty()) stage(b, list, camera_view, opaque_ranges);
  }
  stage(BucketOf(static_cast<int>(engine::Mesh::kBox), kTexNone, false), scene.particles,
        camera_view, particle_ranges);
  if (!scene.blended.empty()) {
    std::vector<std::pair<float, const FrameScene::Blended*>> order;
    order.reserve(scene.blended.size());
    for (const auto& b : scene.blended) {
      if (!camera_view.Sees(b.instance) || BehindUi(b.instance)) continue;
      const Vec3 p{b.instance.pos[0], b.instance.pos[1], b.instance.pos[2]};
      order.push_back({(p - scene.camera_pos).SqrLength(), &b});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [d, b] : order) {
      Stage(b->instance, true);
      const bool lamps_on = staging.back().lamps[0] >= 0;
      if (blended_ranges.empty() || blended_ranges.back().bucket != b->bucket ||
          blended_ranges.back().lamps != lamps_on)
        blended_ranges.push_back({b->bucket, static_cast<GLint>(staging.size() - 1), 0, lamps_on});
      ++blended_ranges.back().count;
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(Staged)),
               staging.data(), GL_STREAM_DRAW);
}

// Whether the map must be drawn this frame: at 60 frames a second a shadow a frame behind
// cannot be seen, and the software rasteriser spends about as long on it as on the rest of the
// world, so every other frame at most. Not even that while nothing that casts has moved and
// the sun's view is the same (a paused game, a dialog over a still site): the map already holds
// that picture.
bool Renderer::Impl::ShadowChanged(const FrameView& v) {
  if (!v.refresh_shadow) return false;
  uint64_t h = FoldSignature(kSignatureSeed, v.light_view_proj.m, sizeof v.light_view_proj.m);
  for (const auto& r : shadow_ranges) {
    h = FoldSignature(h, &r.bucket, sizeof r.bucket);
    for (GLsizei i = 0; i < r.count; ++i)
      h = FoldSignature(h, &staging[static_cast<size_t>(r.first + i)].in, sizeof(Instance));
  }
  for (const SettledGpu* g : settled_frame)
    if (g->in_sun) {
      h = FoldSignature(h, &g->look, sizeof g->look);
      h = FoldSignature(h, g->place, sizeof g->place);
    }
  const bool changed = !(h == shadow_signature && shadow_drawn);
  shadow_signature = h;
  shadow_drawn = true;
  return changed;
}

bool Renderer::Impl::CopyStillMap(const FrameView& v, int& calls) {
  uint64_t h = FoldSignature(kSignatureSeed, v.light_view_proj.m, sizeof v.light_view_proj.m);
  bool any = false;
  for (const SettledGpu* g : settled_frame)
    if (g->in_sun) {
      any = true;
      h = FoldSignature(h, &g->look, sizeof g->look);
      h = FoldSignature(h, g->place, sizeof g->place);
    }
  if (!any) return false;
  if (!still_fbo) {
    glGenTextures(1, &still_tex);
    glBindTexture(GL_TEXTURE_2D, still_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &still_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, still_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, still_tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &still_fbo);
      glDeleteTextures(1, &still_tex);
      still_fbo = still_tex = 0;
      return false;  // the settled pieces go into every map as they are
    }
  }
  if (!still_drawn || h != still_signature) {
    glBindFramebuffer(GL_FRAMEBUFFER, still_fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawSettled(true, calls);
    still_signature = h;
    still_drawn = true;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, still_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_fbo);
  glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize,
                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  return true;
}

void Renderer::Impl::ShadowPass(const FrameView& v, int& calls) {
  glViewport(0, 0, kShadowSize, kShadowSize);
  glUseProgram(shadow);
  glUniformMatrix4fv(shadow_light_u, 1, GL_FALSE, v.light_view_proj.m);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  if (!CopyStillMap(v, calls)) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawSettled(true, calls);
  }
  for (const auto& r : shadow_ranges) DrawRange(r, calls, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
  Mark(times.shadow);
}

// The opaque UI's depth first, nearer than anything in the world.
void Renderer::Impl::UiDepthPass(int& calls) {
  if (occluders.empty()) return;
  glUseProgram(occlude);
  glUniform2f(occlude_screen_u, static_cast<float>(width), static_cast<float>(height));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(occlude_vao);
  glBindBuffer(GL_ARRAY_BUFFER, occlude_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(occluders.size() * sizeof(float)),
               occluders.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(occluders.size() / 2));
  ++calls;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void Renderer::Impl::OpaquePass(const FrameScene& scene, const FrameView& v, int& calls) {
  const Vec3 to_light = -v.light_dir;
  const float sun = scene.has_light ? scene.light_intensity * 0.62f : 0.0f;
  const float amb = scene.has_light ? 0.78f : 1.1f;
  const std::pair<GLuint, const WorldUniforms*> programs[] = {
      {world_lamps, &world_lamps_u}, {world, &world_u}, {world_no_shadow, &world_no_shadow_u}};
  for (const auto& [p, u] : programs) {
    if (!p) continue;
    glUseProgram(p);
    glUniformMatrix4fv(u->view_proj, 1, GL_FALSE, v.view_proj.m);
    glUniformMatrix4fv(u->light_view_proj, 1, GL_FALSE, v.light_view_proj.m);
    glUniform3f(u->to_light, to_light.x, to_light.y, to_light.z);
    glUniform3f(u->light_color, scene.light_color.r * sun, scene.light_color.g * sun,
                scene.light_color.b * sun);
    glUniform3f(u->ambient, scene.ambient.r * amb, scene.ambient.g * amb, scene.ambient.b * amb);
    glUniform3f(u->fog_color, v.horizon.r, v.horizon.g, v.horizon.b);
    glUniform3f(u->cam_pos, scene.camera_pos.x, scene.camera_pos.y, scene.camera_pos.z);
    glUniform2f(u->fog, 55.0f, 170.0f);
    glUniform1f(u->shadow_texel, v.shadow_texel);
    glUniform1f(u->shadow_strength, scene.has_light ? 0.85f : 0.0f);
  }
  SetPointLights();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glActiveTexture(GL_TEXTURE0);
  // The settled pieces first, nearest first: large and solid, they hide much of the ground and
  // of each other, and what they hide then fails the depth test before it is shaded.
#ifndef __EMSCRIPTEN__
  const bool count = timing && !gles;
  if (count) {
    if (!fragment_query) glGenQueries(1, &fragment_query);
    glBeginQuery(GL_SAMPLES_PASSED, fragment_query);
  }
#endif
  DrawSettled(false, calls);
  DrawWorldRanges(opaque_ranges, calls, true);
#ifndef __EMSCRIPTEN__
  if (count) {
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint passed = 0;
    glGetQueryObjectuiv(fragment_query, GL_QUERY_RESULT, &passed);
    times.opaque_fragments += passed;
    times.world_pixels += static_cast<double>(world_w) * world_h;
  }
#endif
  Mark(times.world);
}

void Renderer::Impl::ParticlePass(int& calls) {
  if (particle_ranges.empty()) return;
  glBindTexture(GL_TEXTURE_2D, textures[kTexNone]);
  DrawWorldRanges(particle_ranges, calls, false);
  Mark(times.particles);
}

// Sky behind everything drawn so far.
void Renderer::Impl::SkyPass(const FrameView& v, int& calls) {
  glUseProgram(sky);
  glUniform3f(sky_u.right, v.right.x, v.right.y, v.right.z);
  glUniform3f(sky_u.up, v.up.x, v.up.y, v.up.z);
  glUniform3f(sky_u.forward, v.fwd.x, v.fwd.y, v.fwd.z);
  glUniform2f(sky_u.tan, v.tan_x, v.tan_y);
  glUniform3f(sky_u.zenith, v.zenith.r, v.zenith.g, v.zenith.b);
  glUniform3f(sky_u.horizon, v.horizon.r, v.horizon.g, v.horizon.b);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Only the rows where the gradient can show: a software rasteriser pays for every pixel of
  // the strip, even those the depth test turns away.
  const float sky_bottom = SkyBottomNdc(v.fwd, v.right, v.up, v.tan_x, v.tan_y, kSkyFrom);
  if (sky_bottom < 1.0f) {
    glUniform1f(sky_u.bottom, sky_bottom);
    glBindVertexArray(sky_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++calls;
  }
}

void Renderer::Impl::BlendedPass(int& calls) {
  if (blended_ranges.empty()) return;
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawWorldRanges(blended_ranges, calls, true);
  glDisable(GL_BLEND);
}

// [SECTION] UI: shapes and text built ahead of the frame, drawn on top

void Renderer::Impl::PushRect(const engine::Rect& r, const engine::Color& top,
                              const engine::Color& bottom, float radius, float fill) {
  if (r.width <= 0 || r.height <= 0 || fill <= 0) return;
  const float hw = r.width / 2, hh = r.height / 2;
  radius = std::clamp(radius, 0.0f, std::min(hw, hh));
  // A fill cuts the shape at its right edge; the rounded shape stays that of the whole image.
  const float x0 = r.x, x1 = r.x + r.width * std::min(fill, 1.0f);
  const float y0 = r.y, y1 = r.y + r.height;
  const float cx = r.x + hw, cy = r.y + hh;
  auto v = [&](float x, float y, const engine::Color& c) {
    return UiVertex{x, y, x - cx, y - cy, c.r, c.g, c.b, c.a, hw, hh, radius, 0};
  };
  const UiVertex a = v(x0, y0, bottom), b = v(x1, y0, bottom), c = v(x1, y1, top),
                 d = v(x0, y1, top);
  const UiVertex tris[] = {a, b, c, a, c, d};
  ui_runs.AddShape(tris, 6);
  // Fully opaque: what lies inside its rounded corners, a pixel in from every edge, hides the
  // world completely.
  if (top.a >= 1 && bottom.a >= 1) {
    const float ox0 = x0 + radius + 1, ox1 = std::min(x1, r.x + r.width - radius) - 1;
    const float oy0 = y0 + radius + 1, oy1 = y1 - radius - 1;
    if (ox0 < ox1 && oy0 < oy1) {
      occluders.insert(occluders.end(),
                       {ox0, oy0, ox1, oy0, ox1, oy1, ox0, oy0, ox1, oy1, ox0, oy1});
      cover.push_back({ox0, oy0, ox1, oy1});
    }
  }
}

void Renderer::Impl::PushText(const UiItem& item, Fonts& fonts) {
  const engine::Text& t = *item.text;
  Font& font = fonts.For(t.bold);
  const float em = TextEm(item);
  if (em < 1) return;
  glyphs.clear();
  LayoutText(font, ShownText(item), em, item.rect, t.align, glyphs, t.fit, item.fit_wrapped);
  const engine::Color c = t.color;
  // A soft dark halo, offset a little down, keeps text readable over the busy scene.
  const float px_per_unit = em / Font::kBakeEm / Font::kSdfPerPixel;  // screen px per sdf unit
  const float halo = std::min(0.22f, std::max(1.2f, em * 0.06f) / px_per_unit);
  const float drop = std::max(1.0f, em * 0.045f);
  const float shadow_a = 0.55f * c.a;
  text_vertices.clear();
  auto quad = [&](const GlyphQuad& g, float dx, float dy, const engine::Color& col, float edge,
                  float soft) {
    auto v = [&](float x, float y, float u, float w) {
      return UiVertex{x + dx, y + dy, u, w, col.r, col.g, col.b, col.a, edge, soft, 0, 1};
    };
    const UiVertex a = v(g.x0, g.y0, g.u0, g.v0), b = v(g.x1, g.y0, g.u1, g.v0),
                   cc = v(g.x1, g.y1, g.u1, g.v1), d = v(g.x0, g.y1, g.u0, g.v1);
    text_vertices.insert(text_vertices.end(), {a, b, cc, a, cc, d});
  };
  for (const GlyphQuad& g : glyphs)
    quad(g, drop * 0.4f, -drop, {0.05f, 0.06f, 0.1f, shadow_a}, 0.5f - halo, halo * 0.5f);
  for (const GlyphQuad& g : glyphs) quad(g, 0, 0, c, 0.5f, 0);
  ui_runs.AddText(text_vertices.data(), static_cast<int>(text_vertices.size()));
}

void Renderer::Impl::PushPicture(const UiItem& item) {
  const engine::Rect& r = item.rect;
  if (r.width <= 0 || r.height <= 0 || item.image->picture->width <= 0) return;
  const int index = static_cast<int>(ui_pictures.size());
  ui_pictures.push_back(item.image->picture);
  const engine::Color c = item.image->color;
  // s3 = 2 marks a picture for the glyph program: its grey, opaque, no distance field.
  auto v = [&](float x, float y, float u, float w) {
    return UiVertex{x, y, u, w, c.r, c.g, c.b, 1, 0, 0, 0, 2};
  };
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  // The picture's rows run from the top; the window's y up.
  const UiVertex a = v(x0, y0, 0, 1), b = v(x1, y0, 1, 1), cc = v(x1, y1, 1, 0),
                 d = v(x0, y1, 0, 0);
  const UiVertex tris[] = {a, b, cc, a, cc, d};
  ui_runs.AddPicture(tris, 6, index);
}

GLuint Renderer::Impl::TextureFor(const std::shared_ptr<const engine::Picture>& p) {
  GLuint found = 0;
  std::erase_if(picture_textures, [&](const PictureTexture& t) {
    if (t.from.expired()) {
      glDeleteTextures(1, &t.tex);
      return true;
    }
    if (t.from.lock() == p) found = t.tex;
    return false;
  });
  if (found) return found;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, p->width, p->height, 0, GL_RED, GL_UNSIGNED_BYTE,
               p->grey.data());
  // Nearest: a module stays a sharp square however large it is drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  picture_textures.push_back({p, tex});
  return tex;
}

uint64_t Renderer::BuildUi(const std::vector<UiItem>& items, Fonts& fonts) {
  Impl& m = *impl_;
  m.ui_runs.Clear();
  m.ui_pictures.clear();
  m.occluders.clear();
  m.cover.clear();
  const auto start = std::chrono::steady_clock::now();
  double text_ms = 0;  // building glyph quads, when timing
  for (const UiItem& item : items) {
    if (item.image) {
      engine::Color c = item.image->color;
      c.r *= item.tint, c.g *= item.tint, c.b *= item.tint;
      if (item.disabled) {
        const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = {0.55f * (c.r + l) * 0.6f, 0.55f * (c.g + l) * 0.6f, 0.55f * (c.b + l) * 0.6f,
             c.a * 0.9f};
      }
      if (c.a <= 0) continue;
      if (item.image->picture) {
        m.PushPicture(item);
        continue;
      }
      const float radius = item.image->cornerRadius * item.scale;
      const float fill = item.image->filled ? std::clamp(item.image->fillAmount, 0.0f, 1.0f) : 1;
      const bool is_button = item.button && item.object == &item.button->gameObject();
      if (is_button) {
        // A raised key: a darker lip under the face, the face lighter at the top.
        const float lip = std::max(2.0f, 9 * item.scale * item.tint);
        const engine::Color dark{c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a};
        engine::Rect under = item.rect;
        under.y -= lip;
        m.PushRect(under, dark, dark, radius, fill);
        const engine::Color top{std::min(1.0f, c.r * 1.12f + 0.04f),
                                std::min(1.0f, c.g * 1.12f + 0.04f),
                                std::min(1.0f, c.b * 1.12f + 0.04f), c.a};
        const engine::Color bottom{c.r * 0.9f, c.g * 0.9f, c.b * 0.9f, c.a};
        m.PushRect(item.rect, top, bottom, radius, fill);
      } else {
        m.PushRect(item.rect, c, c, radius, fill);
      }
    } else if (item.text) {
      if (m.timing) {
        const auto t0 = std::chrono::steady_clock::now();
        m.PushText(item, fonts);
        text_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
      } else {
        m.PushText(item, fonts);
      }
    }
  }
  m.ui_runs.Finish();
  if (m.timing) {
    m.ui_build_text_ms = text_ms;
    m.ui_build_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() -
        text_ms;
  }
  const std::vector<UiVertex>& verts = m.ui_runs.vertices();
  uint64_t h = FoldSignature(kSignatureSeed, verts.data(), verts.size() * sizeof(UiVertex));
  for (const auto& p : m.ui_pictures) {
    const engine::Picture* at = p.get();
    h = FoldSignature(h, &at, sizeof at);
  }
  return h;
}

void Renderer::DrawUi(Fonts& fonts) {
  Impl& m = *impl_;
  m.occluders.clear();  // used by this frame's world only
  m.cover.clear();
  m.times.ui += m.ui_build_ms;
  m.times.text += m.ui_build_text_ms;
  m.ui_build_ms = m.ui_build_text_ms = 0;
  const std::vector<UiVertex>& verts = m.ui_runs.vertices();
  if (verts.empty()) return;

  glBindTexture(GL_TEXTURE_2D, m.atlas_tex);
  GlyphAtlas& atlas = fonts.atlas;
  if (atlas.dirty_min < atlas.dirty_max) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlas.dirty_min, GlyphAtlas::kSize,
                    atlas.dirty_max - atlas.dirty_min, GL_RED, GL_UNSIGNED_BYTE,
                    atlas.pixels() + static_cast<size_t>(atlas.dirty_min) * GlyphAtlas::kSize);
    atlas.dirty_min = atlas.dirty_max = 0;
  }
  glViewport(0, 0, m.width, m.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const GLuint p : {m.ui, m.ui_text}) {
    glUseProgram(p);
    glUniform2f(p == m.ui ? m.ui_screen_u : m.ui_text_screen_u, static_cast<float>(m.width),
                static_cast<float>(m.height));
  }
  glBindVertexArray(m.ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)),
               verts.data(), GL_STREAM_DRAW);
  GLuint in_use = m.ui_text;
  for (const UiRun& r : m.ui_runs.runs()) {
    const GLuint p = r.glyphs ? m.ui_text : m.ui;
    if (p != in_use) glUseProgram(in_use = p);
    if (r.picture >= 0) glBindTexture(GL_TEXTURE_2D, m.TextureFor(m.ui_pictures[r.picture]));
    glDrawArrays(GL_TRIANGLES, r.first, r.count);
    if (r.picture >= 0) glBindTexture(GL_TEXTURE_2D, m.atlas_tex);
    ++draw_calls_;
    m.Mark(r.glyphs ? m.times.text : m.times.ui);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

// [SECTION] Read-back

std::vector<unsigned char> Renderer::ReadPixels(int width, int height) {
  std::vector<unsigned char> px(static_cast<size_t>(width * height * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom-up; images top-down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* a = px.data() + static_cast<size_t>(y) * row;
    unsigned char* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

}  // namespace frontend
