// Offscreen targets and reading pixels back, for screenshots (Png.cpp writes them).
#include "engine/render/Gl.h"

#include <cstring>

#include "engine/render/WorldRenderer.h"

namespace engine::render {

OffscreenTarget::~OffscreenTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

// Call it before Bind. The GL names are made once, and a later change of size only gives the same
// renderbuffers new storage, which discards the old picture.
bool OffscreenTarget::Resize(int width, int height, std::string& error) {
    if (fbo_ && width == width_ && height == height_) return true;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is looked at, so success and failure both leave the default
    // framebuffer bound; the early return above leaves the binding as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// Sets no viewport: WorldRenderer::Render sets it from the width and height it is given.
void OffscreenTarget::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}
void OffscreenTarget::BindDefault() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::BlitToDefault(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Colour only, since GL allows linear filtering in a blit for colour but not for depth; it
    // smooths the picture when the two sizes differ.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads whatever framebuffer is bound for reading, so an offscreen picture needs Bind first; after
// BlitToDefault the default one is read.
std::vector<std::uint8_t> ReadPixels(int width, int height) {
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    // Rows are packed without padding, as the stride below expects; at an alignment of 8, a
    // 3-pixel row of 12 bytes would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL gives the bottom row first; images want the top row first. The picture is opaque.
    std::vector<std::uint8_t> out(rows.size());
    const std::size_t stride = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + std::size_t(y) * stride, rows.data() + std::size_t(height - 1 - y) * stride,
                    stride);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace engine::render
