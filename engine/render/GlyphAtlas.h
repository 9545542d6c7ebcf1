#pragma once
// GlyphAtlas: one single-channel texture holding the shapes the 2D batches draw: a white block (plain
// rectangles, ribbons), a soft disc (particles, round sprites), a rounded square (panels, buttons) and the
// icons for the sprite names of the content, and the glyphs of one TTF font, rasterised (FontFace.h) on
// first use at kPixelSize and scaled when drawn (the texture is mipmapped, so small text stays smooth).
//
// The mip levels are kept here as well and rebuilt only over the rectangle that new shapes touched: the
// driver's own mipmap generation redraws the whole texture (tens of milliseconds in a software renderer),
// which made every new glyph a long frame. The icons and the glyphs of printable ASCII (all the game's
// text) are drawn on worker threads from Init on (where there are threads: engine::WorkerLaunch) and placed
// when the first icon or glyph is asked for:
// writing to the texture once it has been drawn with waits for the frames still drawing (a software
// renderer's whole previous frame), which made the first frame with a new glyph long.
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/FontFace.h"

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

/// A rectangle of texels, [x0, x1) × [y0, y1).
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

/// Rebuilds the part of the level below `src` (`srcW` × `srcH`, one byte a texel) that depends on
/// `srcRect`: each texel of `dst` (half the size, rounded down, at least 1) is the rounded mean of the 2 × 2
/// texels above it. Returns the rectangle of `dst` it wrote.
TexelRect DownsampleRect(const std::vector<unsigned char>& src, int srcW, int srcH,
                         std::vector<unsigned char>& dst, TexelRect srcRect);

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
    /// A round shadow: dark in the middle, fading smoothly to nothing at its rim.
    AtlasRegion shadow() const { return shadow_; }
    /// A drawn icon for a sprite name the content uses ("gear", "restart", "soundOn", "soundOff",
    /// "vibrationOn", "vibrationOff", "star", "starEmpty", "coin"); false when the name has none.
    bool Icon(std::string_view sprite, AtlasRegion& out);

    /// Rebuilds the mipmaps if glyphs were added; binds the texture to unit 0.
    void Bind();

  private:
    struct IconBitmap {
        const char* name;
        std::vector<unsigned char> coverage;
    };
    // A glyph as rasterised: its coverage (width × height), or no picture when the font lacks it.
    struct GlyphBitmap {
        char32_t codePoint = 0;
        bool known = false;  // the font has metrics for it
        int advance = 0, width = 0, height = 0;
        std::vector<unsigned char> coverage;
    };
    static GlyphBitmap Rasterise(const FontFace* font, char32_t codePoint);
    AtlasRegion Place(int w, int h, const unsigned char* pixels, int pitch);
    void PlaceGlyph(const GlyphBitmap& bitmap);
    // Places what the workers drew (icons, printable glyphs), waiting for them; once.
    void PlaceDrawn();

    std::unique_ptr<FontFace> font_;
    // Level 0 first; what the texture holds, kept to rebuild the levels below a changed rectangle.
    std::vector<std::vector<unsigned char>> levels_;
    TexelRect dirtyRect_;
    std::future<std::vector<IconBitmap>> iconsDrawn_;
    std::future<std::vector<GlyphBitmap>> glyphsDrawn_;
    std::unique_ptr<FontFace> workerFont_;  // the glyph worker's own copy of the font, closed once it is done
    unsigned texture_ = 0;
    int lineHeight_ = 0;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    bool dirty_ = false;
    AtlasRegion white_, disc_, rounded_, shadow_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::string, AtlasRegion> icons_;
    Glyph missing_;
};

}  // namespace engine::render
