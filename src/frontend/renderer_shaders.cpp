// The renderer's shaders: GLSL sources written once for GLSL 3.30 core and GLSL ES 3.00 (the
// version line and the lamp limit are put in front at load), and their compile and link.
#include "frontend/renderer_shaders.h"

#include <string>

namespace frontend {

// --- shaders (GLSL 3.30 core and GLSL ES 3.00 alike; the version line is added at load) ---

const char* const kWorldVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 iPos;
layout(location = 4) in vec4 iRot;
layout(location = 5) in vec3 iScale;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iUv;
layout(location = 8) in float iEmission;
layout(location = 9) in vec4 iLightsA;
layout(location = 10) in vec4 iLightsB;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec3 vShadow;
out float vEmission;
flat out vec4 vLightsA;
flat out vec4 vLightsB;
vec3 qrot(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}
void main() {
  vec3 world = iPos + qrot(iRot, aPos * iScale);
  // Normals of a scaled shape: divide by the scale, then turn.
  vec3 s = sign(iScale) * max(abs(iScale), vec3(1e-4));
  vec3 n = normalize(qrot(iRot, aNormal / s));
  vNormal = n;
  vUv = aUv * iUv.zw + iUv.xy;
  vColor = iColor;
  vWorld = world;
  vEmission = iEmission;
  vLightsA = iLightsA;
  vLightsB = iLightsB;
  vec4 ls = uLightViewProj * vec4(world + n * 0.04, 1.0);
  vShadow = ls.xyz * 0.5 + 0.5;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* const kWorldFs = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in vec3 vShadow;
in float vEmission;
flat in vec4 vLightsA;
flat in vec4 vLightsB;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
uniform vec2 uFog;
uniform float uShadowTexel;
uniform float uShadowStrength;
// Point lights (lamps): position and one over range, then colour times intensity. Each
// instance names the lamps that reach it (up to eight, -1 ends the list), so a pixel pays only
// for those; instances that no lamp reaches are drawn by the variant without the lamp loop
// (the software rasteriser pays for a loop even when it runs no turn).
uniform vec4 uPointPos[MAX_POINT_LIGHTS];
uniform vec3 uPointColor[MAX_POINT_LIGHTS];
layout(location = 0) out vec4 fragColor;
float Shadow() {
  if (vShadow.x < 0.0 || vShadow.x > 1.0 || vShadow.y < 0.0 || vShadow.y > 1.0 || vShadow.z > 1.0)
    return 1.0;
  float d = uShadowTexel;
  float s = texture(uShadow, vShadow + vec3(-d, -d, 0.0)) + texture(uShadow, vShadow + vec3(d, -d, 0.0)) +
            texture(uShadow, vShadow + vec3(-d, d, 0.0)) + texture(uShadow, vShadow + vec3(d, d, 0.0));
  return s * 0.25;
}
void main() {
  vec3 albedo = vColor.rgb * texture(uTex, vUv).rgb;
  vec3 n = normalize(vNormal);
  float ndl = dot(n, uToLight);
  float lit = 0.0;
#ifdef NO_SHADOW
  // No sun shadow reaches this piece: every sample of the map would pass.
  if (ndl > 0.0) lit = ndl;
#else
  if (ndl > 0.0) lit = ndl * mix(1.0, Shadow(), uShadowStrength);
#endif
  // Sky light from above, a little bounce from the ground below.
  float hemi = mix(0.62, 1.0, n.y * 0.5 + 0.5);
  vec3 light = uAmbient * hemi + uLightColor * lit;
#ifdef LAMPS
  for (int i = 0; i < 8; ++i) {
    float f = i < 4 ? vLightsA[i] : vLightsB[i - 4];
    if (f < 0.0) break;
    int k = int(f);
    vec3 d = uPointPos[k].xyz - vWorld;
    float len2 = max(dot(d, d), 1e-8);
    float inv = inversesqrt(len2);
    float fade = clamp(1.0 - len2 * inv * uPointPos[k].w, 0.0, 1.0);
    // Wrapped lighting, so that a pool of lamp light also reaches the sides of things.
    float facing = dot(n, d) * inv * 0.5 + 0.5;
    light += uPointColor[k] * (fade * fade * facing);
  }
#endif
  vec3 c = albedo * light + albedo * vEmission;
  // Ease highlights instead of clipping them.
  c = c / (1.0 + max(c - vec3(0.85), vec3(0.0)) * 0.8);
  float fog = smoothstep(uFog.x, uFog.y, distance(vWorld, uCamPos)) * 0.65;
  fragColor = vec4(mix(c, uFogColor, fog), vColor.a);
}
)";

const char* const kShadowVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 iPos;
layout(location = 4) in vec4 iRot;
layout(location = 5) in vec3 iScale;
uniform mat4 uLightViewProj;
vec3 qrot(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}
void main() {
  gl_Position = uLightViewProj * vec4(iPos + qrot(iRot, aPos * iScale), 1.0);
}
)";

const char* const kShadowFs = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A strip across the screen from uBottom (NDC y) to the top: below it the sky is the clear
// colour already.
const char* const kSkyVs = R"(
uniform float uBottom;
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : uBottom);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFs = R"(
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uZenith;
uniform vec3 uHorizon;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 ray = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
  vec3 c = mix(uHorizon, uZenith, smoothstep(SKY_FROM, 0.55, ray.y));
  fragColor = vec4(c, 1.0);
}
)";

const char* const kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vColor;
out vec4 vShape;
void main() {
  vLocal = aLocal;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes and glyphs are separate programs: the software rasteriser runs both sides of a
// branch, so one shader for both would pay for a texture fetch on every panel pixel.
const char* const kUiFs = R"(
in vec2 vLocal;
in vec4 vColor;
in vec4 vShape;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef GLYPHS
  // Distance-field glyph: edge at x, extra softness in y.
  float d = texture(uAtlas, vLocal).r;
  // A picture (w 2): its grey, opaque.
  if (vShape.w > 1.5) {
    fragColor = vec4(vColor.rgb * d, 1.0);
    return;
  }
  float w = max(fwidth(d), 1e-4) * 0.7 + vShape.y;
  float a = smoothstep(vShape.x - w, vShape.x + w, d);
#else
  // Rounded rectangle: half size in xy, corner radius in z; local is pixels from the centre.
  vec2 q = abs(vLocal) - vShape.xy + vec2(vShape.z);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
  float a = clamp(0.5 - d, 0.0, 1.0);
#endif
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Opaque UI in the depth buffer before the world: the world behind a solid panel or button is
// never seen, so its pixels are turned away before they are shaded.
const char* const kOccludeVs = R"(
layout(location = 0) in vec2 aPos;
uniform vec2 uScreen;
void main() { gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, -1.0, 1.0); }
)";

const char* const kOccludeFs = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
)";

// A world drawn at fewer pixels, stretched over the frame: one triangle past the screen's
// corners, sampling smoothly (a shader pass is spread over the rasteriser's threads, where a
// scaled framebuffer blit is not).
const char* const kPresentVs = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kPresentFs = R"(
in vec2 vUv;
uniform sampler2D uWorld;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uWorld, vUv).rgb, 1.0); }
)";

namespace {

GLuint Compile(GLenum type, const char* src, bool gles, const char* defines, std::string* error) {
  const char* header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                              "precision highp sampler2DShadow;\n"
                            : "#version 330 core\n";
  const std::string limits = "#define MAX_POINT_LIGHTS " + std::to_string(kMaxPointLights) +
                             "\n#define SKY_FROM " + std::to_string(kSkyFrom) + "\n";
  const char* parts[] = {header, limits.c_str(), defines, src};
  GLuint s = glCreateShader(type);
  glShaderSource(s, 4, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint Program(const char* vs, const char* fs, bool gles, std::string* error, const char* defines) {
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, gles, defines, error);
  if (!v) return 0;
  const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, gles, defines, error);
  if (!f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Detached as well as deleted, so that the GL frees them (and what their compile left) now
  // rather than with the program.
  glDetachShader(p, v);
  glDetachShader(p, f);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace frontend
