#pragma once
// GlyphAtlas: one single-channel texture holding the shapes the 2D batches draw: a white block (plain
// rectangles, ribbons), a soft disc (particles, round sprites), a rounded square (panels, buttons) and the
// icons for the sprite names of the content, and the glyphs of one TTF font, rasterised by SDL_ttf on first use at kPixelSize and scaled when drawn (the
// texture is mipmapped, so small text stays smooth).
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

/// A region of the atlas in texture coordinates (v grows downwards, as uploaded).
struct AtlasRegion {
    Vec2 uv0{0.0f}, uv1{0.0f};
};

struct Glyph {
    AtlasRegion region;
    int width = 0, height = 0;  // pixels at kPixelSize (a cell of the line's full height)
    int advance = 0;
    bool valid = false;
};

class GlyphAtlas {
  public:
    static constexpr int kPixelSize = 64;
    static constexpr int kSize = 1024;
    /// Corner radius of the rounded square, as a fraction of its side.
    static constexpr float kRoundedCorner = 0.5f;

    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Opens the font and creates the texture (GL context current, SDL_ttf initialised).
    bool Init(const std::string& fontPath, std::string& error);
    void Shutdown();

    /// The glyph of a code point, rasterised now if new; a glyph that does not fit or that the font lacks
    /// reads as not valid (and draws as nothing).
    const Glyph& Get(char32_t codePoint);
    /// Line height at kPixelSize.
    int lineHeight() const { return lineHeight_; }

    AtlasRegion white() const { return white_; }
    AtlasRegion disc() const { return disc_; }
    AtlasRegion rounded() const { return rounded_; }
    /// A drawn icon for a sprite name the content uses ("gear", "restart", "soundOn", "soundOff",
    /// "vibrationOn", "vibrationOff", "star", "starEmpty", "coin"); false when the name has none.
    bool Icon(std::string_view sprite, AtlasRegion& out) const;

    /// Rebuilds the mipmaps if glyphs were added; binds the texture to unit 0.
    void Bind();

  private:
    AtlasRegion Place(int w, int h, const unsigned char* pixels, int pitch);

    TTF_Font* font_ = nullptr;
    unsigned texture_ = 0;
    int lineHeight_ = 0;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    bool dirty_ = false;
    AtlasRegion white_, disc_, rounded_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::string, AtlasRegion> icons_;
    Glyph missing_;
};

}  // namespace engine::render
