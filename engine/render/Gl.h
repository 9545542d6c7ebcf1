#pragma once
// The OpenGL entry points: libepoxy's on the desktop; in the browser emscripten's WebGL2, which is OpenGL
// ES 3.0 (the renderer keeps to what both have).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
