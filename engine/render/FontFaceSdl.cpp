/*
 * Opens a font with SDL_ttf and turns its rendered glyphs into coverage bytes. The Impl owns the
 * TTF_Font and closes it when the face goes, so that must happen before SDL_ttf shuts down.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/render/FontFace.h"

namespace engine::render {

struct FontFace::Impl {
    TTF_Font* font = nullptr;
    ~Impl() {
        if (font) TTF_CloseFont(font);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, int pixelSize, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!impl->font) {
        error = "cannot open the font " + path + ": " + TTF_GetError();
        return nullptr;
    }
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

int FontFace::LineSkip() const {
    return TTF_FontLineSkip(impl_->font);
}

GlyphPicture FontFace::Rasterise(char32_t cp) const {
    GlyphPicture g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_Font* font = impl_->font;
    // These calls take 16-bit characters: without the range test 0x1F600 would be cut to 0xF600, a
    // different glyph.
    if (cp > 0xFFFF || TTF_GlyphMetrics(font, Uint16(cp), &minx, &maxx, &miny, &maxy, &advance) != 0)
        return g;
    g.known = true;
    g.advance = advance;
    SDL_Surface* s = TTF_RenderGlyph_Blended(font, Uint16(cp), SDL_Color{255, 255, 255, 255});
    // From here on a failure still returns a known glyph with its advance, but with no picture.
    if (!s) return g;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return g;
    g.coverage.resize(std::size_t(rgba->w) * rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // The pitch is in bytes and may include padding, so rows are stepped by pitch / 4 pixels,
        // not by width.
        const auto* row = static_cast<const Uint32*>(rgba->pixels) + std::size_t(y) * (rgba->pitch / 4);
        // The top byte of ARGB8888 is alpha, which holds the glyph's coverage.
        for (int x = 0; x < rgba->w; ++x) g.coverage[std::size_t(y) * rgba->w + x] = Uint8(row[x] >> 24);
    }
    SDL_UnlockSurface(rgba);
    g.width = rgba->w;
    g.height = rgba->h;
    SDL_FreeSurface(rgba);
    return g;
}

}  // namespace engine::render
