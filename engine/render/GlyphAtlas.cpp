#include "engine/render/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <cmath>
#include <vector>

namespace engine::render {

namespace {
constexpr int kPad = 4;  // empty texels around every shape, so mip levels do not bleed
}

GlyphAtlas::~GlyphAtlas() { Shutdown(); }

bool GlyphAtlas::Init(const std::string& fontPath, std::string& error) {
    font_ = TTF_OpenFont(fontPath.c_str(), kPixelSize);
    if (!font_) {
        error = "cannot open the font " + fontPath + ": " + TTF_GetError();
        return false;
    }
    lineHeight_ = TTF_FontLineSkip(font_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    std::vector<unsigned char> zero(std::size_t(kSize) * kSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The fixed shapes. The white block is sampled at its centre only, so it stays white at every mip level.
    std::vector<unsigned char> block(32 * 32, 255);
    white_ = Place(32, 32, block.data(), 32);
    const Vec2 mid = (white_.uv0 + white_.uv1) * 0.5f;
    white_.uv0 = white_.uv1 = mid;

    const int n = 64;
    std::vector<unsigned char> disc(std::size_t(n) * n), rounded(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = (float(x) + 0.5f) / float(n) * 2.0f - 1.0f, fy = (float(y) + 0.5f) / float(n) * 2.0f - 1.0f;
            const float r = std::sqrt(fx * fx + fy * fy);
            disc[std::size_t(y) * n + x] = (unsigned char)(255.0f * Clamp01((1.0f - r) * 1.6f));
            // Rounded square: the corners are quarter circles of radius kRoundedCorner (in half-sides).
            const float c = 1.0f - kRoundedCorner;
            const float qx = std::max(std::abs(fx) - c, 0.0f), qy = std::max(std::abs(fy) - c, 0.0f);
            const float d = std::sqrt(qx * qx + qy * qy) - kRoundedCorner;  // < 0 inside
            rounded[std::size_t(y) * n + x] = (unsigned char)(255.0f * Clamp01(0.5f - d * float(n) * 0.5f));
        }
    disc_ = Place(n, n, disc.data(), n);
    rounded_ = Place(n, n, rounded.data(), n);
    return true;
}

void GlyphAtlas::Shutdown() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    if (font_) TTF_CloseFont(font_);
    font_ = nullptr;
    glyphs_.clear();
}

AtlasRegion GlyphAtlas::Place(int w, int h, const unsigned char* pixels, int pitch) {
    if (penX_ + w + kPad > kSize) {
        penX_ = 0;
        penY_ += rowHeight_ + kPad;
        rowHeight_ = 0;
    }
    if (penY_ + h + kPad > kSize) return {};  // full: the shape draws as nothing
    const int x = penX_ + kPad, y = penY_ + kPad;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    penX_ += w + kPad;
    rowHeight_ = std::max(rowHeight_, h);
    dirty_ = true;
    const float s = 1.0f / float(kSize);
    return {{float(x) * s, float(y) * s}, {float(x + w) * s, float(y + h) * s}};
}

const Glyph& GlyphAtlas::Get(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (font_ && cp <= 0xFFFF && TTF_GlyphMetrics(font_, Uint16(cp), &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = advance;
        SDL_Surface* s = TTF_RenderGlyph_Blended(font_, Uint16(cp), SDL_Color{255, 255, 255, 255});
        if (s) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (rgba) {
                std::vector<unsigned char> alpha(std::size_t(rgba->w) * rgba->h);
                SDL_LockSurface(rgba);
                for (int y = 0; y < rgba->h; ++y) {
                    const auto* row = static_cast<const Uint32*>(rgba->pixels) + std::size_t(y) * (rgba->pitch / 4);
                    for (int x = 0; x < rgba->w; ++x) alpha[std::size_t(y) * rgba->w + x] = Uint8(row[x] >> 24);
                }
                SDL_UnlockSurface(rgba);
                g.region = Place(rgba->w, rgba->h, alpha.data(), rgba->w);
                g.width = rgba->w;
                g.height = rgba->h;
                g.valid = g.region.uv1.x > 0.0f;
                SDL_FreeSurface(rgba);
            }
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

void GlyphAtlas::Bind() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (dirty_) {
        glGenerateMipmap(GL_TEXTURE_2D);
        dirty_ = false;
    }
}

}  // namespace engine::render
