#pragma once
// GL helpers of the renderer: programs from the shared sources (Shaders.h) and the vertex buffers that
// a pass streams once a frame. Internal to engine/render; needs a current GL context.
#include "engine/render/Gl.h"

#include <string>

namespace engine::render {

/// Compiles and links a program from a vertex and a fragment shader body; 0 with a message on failure.
GLuint Link(const char* vs, const char* fs, std::string& error);

// A vertex buffer that one pass writes once a frame. Each pass has its own, and a pass's buffers take
// turns frame by frame, so no write meets a buffer that a draw still to finish reads: the driver would
// wait for that draw (a software renderer for the whole frame so far). Orphaning one buffer instead made
// the driver allocate fresh memory of its whole capacity for each pass, a millisecond a crowd frame.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;  // the vertex array: flat passes only
    GLsizeiptr capacity = 0;
};
constexpr int kFramesInFlight = 3;
enum FlatPass { kShadowPass, kWorld2dPass, kUiPass, kWarmUpPass, kFlatPassCount };

// Uploads `bytes` into a streaming buffer, growing it when needed.
void Stream(StreamBuffer& b, const void* data, GLsizeiptr bytes);

}  // namespace engine::render
