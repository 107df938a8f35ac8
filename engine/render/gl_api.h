#pragma once

// OpenGL for the renderer's source files only: desktop GL 3.3 core on Mesa, WebGL 2 (OpenGL ES
// 3.0) in the browser. The renderer calls only what both have.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif
