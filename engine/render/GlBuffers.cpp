/*
 * Turns the renderer's shader bodies into linked programs and feeds vertex data to GL. Link
 * compiles both stages, fails on the first error with the driver's log in `error`, and leaves no
 * shader or program object behind on failure. Stream is the per-frame upload path and leaves the
 * buffer bound to GL_ARRAY_BUFFER.
 */
#include "engine/render/GlBuffers.h"

#include <algorithm>

#include "engine/render/Shaders.h"

namespace engine::render {

namespace {
GLuint Compile(GLenum kind, const char* body, std::string& error) {
    const GLuint s = glCreateShader(kind);
    const char* parts[3] = {kVersion, kind == GL_FRAGMENT_SHADER ? kLighting : "", body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint Link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deletion only flags the attached shaders: GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void Stream(StreamBuffer& b, const void* data, GLsizeiptr bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    if (bytes > b.capacity) {
        // At least doubling keeps reallocations rare: from a capacity of 1000, 1200 bytes give
        // 2000, and 5000 give 5000. The old contents are lost.
        b.capacity = std::max<GLsizeiptr>(bytes, b.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, b.capacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

}  // namespace engine::render
