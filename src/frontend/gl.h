// OpenGL declarations for the renderer. The desktop library exports every core entry point, so
// the prototypes are used directly.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
