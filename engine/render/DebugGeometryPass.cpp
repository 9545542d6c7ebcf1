/*
 * Draws coloured triangles and lines in world space with one small shader program, one vertex
 * array and one buffer. Draw has Init build these the first time there is something to show, then
 * refills the buffer from the geometry on each call that draws. A message from a failed Init stays
 * in failed_ and stops later calls before they reach GL. Shutdown deletes the objects and must run
 * while the context is current.
 */
#include "engine/render/DebugGeometryPass.h"

#include "engine/render/Gl.h"

#include <cstddef>
#include <vector>

namespace engine::render {
namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
uniform mat4 viewProjection;
out vec4 vColor;
void main() {
    vColor = color;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

struct Vertex {
    Vec3 position;
    Color color;
};

// Returns a shader the caller must delete, or 0 with the driver's log in `error`.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("debug geometry shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool DebugGeometryPass::Init(std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, kVertex, error);
    // Skipped when the vertex shader failed, so f is 0 after either failure and `error` keeps the
    // first message.
    const GLuint f = v ? Compile(GL_FRAGMENT_SHADER, kFragment, error) : 0;
    if (!f) {
        if (v) glDeleteShader(v);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, v);
    glAttachShader(program_, f);
    glLinkProgram(program_);
    // The program still has both shaders attached, so GL only marks them here and frees them along
    // with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        error = std::string("debug geometry shaders do not link: ") + log;
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    viewProjection_ = glGetUniformLocation(program_, "viewProjection");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // Records the buffer bound at this moment in the vertex array, so vbo_ has to be bound first.
    // Refilling the same buffer later keeps this layout valid.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    return true;
}

bool DebugGeometryPass::Draw(const DebugGeometry& g, const Mat4& viewProjection, std::string& error) {
    // Checked before the empty test, so a failed pass reports its error even when there is nothing
    // to draw.
    if (!failed_.empty()) {
        error = failed_;
        return false;
    }
    if (g.empty()) return true;
    // Init writes straight into failed_; its messages are never empty, so the text doubles as the
    // failure flag.
    if (!program_ && !Init(failed_)) {
        error = failed_;
        return false;
    }
    std::vector<Vertex> vertices;
    // Two triangles and three lines make 2 * 3 + 3 * 2 = 12 vertices, with the lines starting at
    // index 6.
    vertices.reserve(g.triangles.size() * 3 + g.lines.size() * 2);
    for (const DebugTriangle& t : g.triangles) {
        vertices.push_back({t.a, t.color});
        vertices.push_back({t.b, t.color});
        vertices.push_back({t.c, t.color});
    }
    for (const DebugLine& l : g.lines) {
        vertices.push_back({l.a, l.color});
        vertices.push_back({l.b, l.color});
    }
    // Remembered so that the caller's switches can be put back after drawing.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND),
                    cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, &viewProjection[0][0]);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // GL copies the vertices during this call, so the local vector may go when Draw returns.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    const GLsizei triangleVertices = GLsizei(g.triangles.size() * 3);
    if (triangleVertices) glDrawArrays(GL_TRIANGLES, 0, triangleVertices);
    if (!g.lines.empty()) glDrawArrays(GL_LINES, triangleVertices, GLsizei(g.lines.size() * 2));
    glBindVertexArray(0);
    glUseProgram(0);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (!blend) glDisable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
    return true;
}

void DebugGeometryPass::Shutdown() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    // With the names at zero a second Shutdown deletes nothing, and a later Draw builds the
    // objects again unless failed_ is set.
    vbo_ = vao_ = program_ = 0;
}

}  // namespace engine::render
