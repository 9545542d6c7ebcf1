// The browser's font rasteriser: stb_truetype over the font file read whole. The cell is laid out as
// SDL_ttf lays out a glyph on the desktop (the line's height, the baseline at the ascent, the pen at the
// left edge), so that text sits the same in both.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/render/FontFace.h"

namespace engine::render {

struct FontFace::Impl {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    float scale = 1;
    int ascent = 0, descent = 0, lineGap = 0;  // font units
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, int pixelSize, std::string& error) {
    auto impl = std::make_unique<Impl>();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font " + path + ": it cannot be read";
        return nullptr;
    }
    impl->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl->file.data(), 0);
    if (impl->file.empty() || offset < 0 || !stbtt_InitFont(&impl->info, impl->file.data(), offset)) {
        error = "cannot open the font " + path + ": not a TrueType font";
        return nullptr;
    }
    impl->scale = stbtt_ScaleForMappingEmToPixels(&impl->info, float(pixelSize));
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

int FontFace::LineSkip() const {
    const Impl& f = *impl_;
    return int(std::lround(float(f.ascent - f.descent + f.lineGap) * f.scale));
}

GlyphPicture FontFace::Rasterise(char32_t cp) const {
    const Impl& f = *impl_;
    GlyphPicture g;
    const int index = stbtt_FindGlyphIndex(&f.info, int(cp));
    if (index == 0 && cp != 0) return g;
    g.known = true;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
    g.advance = int(std::lround(float(advance) * f.scale));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f.info, index, f.scale, f.scale, &x0, &y0, &x1, &y1);
    const int ascent = int(std::lround(float(f.ascent) * f.scale));
    g.height = int(std::lround(float(f.ascent - f.descent) * f.scale));
    // A glyph reaching left of the pen is moved right, as SDL_ttf does; one reaching past the advance widens
    // the cell.
    const int left = std::max(0, x0);
    g.width = std::max(g.advance, left + (x1 - x0));
    if (g.width <= 0 || g.height <= 0) return g;
    g.coverage.assign(std::size_t(g.width) * g.height, 0);
    const int top = ascent + y0;
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return g;  // a space: an empty cell
    std::vector<unsigned char> glyph(std::size_t(w) * h);
    stbtt_MakeGlyphBitmap(&f.info, glyph.data(), w, h, w, f.scale, f.scale, index);
    for (int y = 0; y < h; ++y) {
        const int row = top + y;
        if (row < 0 || row >= g.height) continue;
        std::copy(glyph.begin() + std::ptrdiff_t(y) * w, glyph.begin() + std::ptrdiff_t(y + 1) * w,
                  g.coverage.begin() + std::ptrdiff_t(row) * g.width + left);
    }
    return g;
}

}  // namespace engine::render
