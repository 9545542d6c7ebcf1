#pragma once
// FontFace: one TTF font at one pixel size (the em square), rasterising one glyph at a time: SDL_ttf on
// the desktop (FontFaceSdl.cpp, SDL_ttf initialised by the caller), stb_truetype in the browser
// (FontFaceStb.cpp), where there is no SDL. A face serves one thread at a time. Internal to engine/render.
#include <memory>
#include <string>
#include <vector>

namespace engine::render {

/// A glyph as drawn: its coverage (width × height, one byte a pixel, top row first) in a cell as tall as
/// the font's line (ascent to descent) with the pen at its left edge; `known` false when the font lacks it.
struct GlyphPicture {
    bool known = false;
    int advance = 0, width = 0, height = 0;  // pixels
    std::vector<unsigned char> coverage;
};

class FontFace {
  public:
    /// Null with `error` naming the file when it cannot be read as a font.
    static std::unique_ptr<FontFace> Open(const std::string& path, int pixelSize, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// From one line's top to the next's, in pixels.
    int LineSkip() const;
    GlyphPicture Rasterise(char32_t codePoint) const;

    struct Impl;

  private:
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
