// OpenGL declarations for the renderer. The desktop library exports every core entry point, so
// the prototypes are used directly; in the browser the same calls are WebGL 2 (GLES 3.0).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
