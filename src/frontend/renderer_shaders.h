// The renderer's shader programs: the sources of each pass and the one way to build a program
// from them. Only the renderer uses these.
#pragma once

#include <string>

#include "frontend/gl.h"

namespace frontend {

// The lamps lighting the world in one frame: the nearest to the camera (the shaders' lamp
// arrays are this long).
inline constexpr int kMaxPointLights = 12;
// The sine of the elevation under which a sky ray has the horizon's colour (the clear colour).
inline constexpr float kSkyFrom = -0.05f;

extern const char* const kWorldVs;
extern const char* const kWorldFs;
extern const char* const kShadowVs;
extern const char* const kShadowFs;
extern const char* const kSkyVs;
extern const char* const kSkyFs;
extern const char* const kUiVs;
extern const char* const kUiFs;
extern const char* const kOccludeVs;
extern const char* const kOccludeFs;
extern const char* const kPresentVs;
extern const char* const kPresentFs;

// Compiles and links a program for desktop GL or GLES; `defines` goes before the source (a
// variant's #define lines). 0 and the reason in `error` when the driver refuses it.
GLuint Program(const char* vs, const char* fs, bool gles, std::string* error,
               const char* defines = "");

}  // namespace frontend
