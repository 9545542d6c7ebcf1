/*
 * Draws shapes, icons and glyphs as 8-bit coverage and packs them into one mipmapped texture. Init
 * starts the workers, opens the font, creates all the levels and places the fixed shapes; the
 * workers' pictures go in at the first Icon or Get. Place writes level 0 both to the texture and
 * to the copy in levels_, and widens dirtyRect_; Bind then rebuilds the smaller levels from that
 * copy. A shape placed after Bind therefore has stale smaller levels until the next Bind. The
 * workers only produce bitmaps, while everything that touches GL or the packing state runs on the
 * calling thread.
 */
#include "engine/render/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Cpus.h"
#include "engine/render/Gl.h"

namespace engine::render {

namespace {
constexpr int kPad = 4;  // empty texels around every shape, so mip levels do not bleed

// Icons as coverage functions over [-1, 1]² (y up): 1 inside, 0 outside.
bool InCircle(Vec2 p, Vec2 c, float r) {
    return glm::length(p - c) <= r;
}
bool InRing(Vec2 p, Vec2 c, float r0, float r1) {
    const float d = glm::length(p - c);
    return d >= r0 && d <= r1;
}
bool InBox(Vec2 p, Vec2 lo, Vec2 hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}
// The point is inside when it lies on the same side of all three edges, whichever way the corners
// wind. A point on an edge gives zero, which counts for neither sign, so the border is inside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    auto side = [](Vec2 u, Vec2 v, Vec2 w) { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}
// Clamping t to the segment rounds both ends, so the shape is a capsule. The ends must differ, or
// the division is by zero.
bool NearSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 ab = b - a;
    const float t = Clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
    return glm::length(p - (a + ab * t)) <= r;
}
float Angle(Vec2 p) {
    return std::atan2(p.y, p.x);
}

// A hole up to 0.3, a solid ring up to 0.62 and teeth up to 0.9. The angle is made positive first
// because fmod keeps the sign of its argument; folded into one eighth of a turn, it becomes the
// offset from a tooth's middle, and each tooth spans 0.2 radians either side.
bool Gear(Vec2 p) {
    const float r = glm::length(p);
    if (r < 0.3f) return false;
    if (r <= 0.62f) return true;
    // Eight teeth.
    const float a = std::fmod(Angle(p) + 2.0f * kPi, 2.0f * kPi / 8.0f) - kPi / 8.0f;
    return r <= 0.9f && std::abs(a) < 0.2f;
}
bool Restart(Vec2 p) {
    const float a = Angle(p);
    if (InRing(p, {0, 0}, 0.5f, 0.72f) && !(a > 0.35f && a < 1.35f)) return true;
    return InTriangle(p, {0.2f, 0.98f}, {0.2f, 0.26f}, {0.78f, 0.62f});  // the arrowhead at the gap
}
bool Speaker(Vec2 p) {
    // A box and the cone that opens from it, one solid shape (two thin triangles read as a tick mark).
    if (InBox(p, {-0.8f, -0.25f}, {-0.45f, 0.25f})) return true;
    if (p.x < -0.5f || p.x > -0.1f) return false;
    // The cone's half height grows from 0.25 at x = -0.5 to 0.65 at x = -0.1. It starts 0.05
    // inside the box, so no seam shows between them.
    return std::abs(p.y) <= 0.25f + (p.x + 0.5f) / 0.4f * 0.4f;
}
bool SoundOn(Vec2 p) {
    const float a = std::abs(Angle(p));
    return Speaker(p) ||
           ((InRing(p, {-0.05f, 0}, 0.32f, 0.46f) || InRing(p, {-0.05f, 0}, 0.62f, 0.76f)) && a < 0.8f);
}
bool Cross(Vec2 p, Vec2 c, float s, float w) {
    return NearSegment(p, c + Vec2(-s, -s), c + Vec2(s, s), w) ||
           NearSegment(p, c + Vec2(-s, s), c + Vec2(s, -s), w);
}
bool SoundOff(Vec2 p) {
    return Speaker(p) || Cross(p, {0.45f, 0}, 0.26f, 0.08f);
}
bool Phone(Vec2 p) {
    return InBox(p, {-0.3f, -0.6f}, {0.3f, 0.6f}) && !InBox(p, {-0.18f, -0.4f}, {0.18f, 0.45f});
}
bool VibrationOn(Vec2 p) {
    auto zig = [&](float x) {
        return NearSegment(p, {x, -0.4f}, {x + 0.12f, -0.13f}, 0.06f) ||
               NearSegment(p, {x + 0.12f, -0.13f}, {x, 0.13f}, 0.06f) ||
               NearSegment(p, {x, 0.13f}, {x + 0.12f, 0.4f}, 0.06f);
    };
    return Phone(p) || zig(-0.72f) || zig(0.56f);
}
bool VibrationOff(Vec2 p) {
    // A band of 0.16 is cut from the phone before the slash of 0.07 is drawn, which leaves a clear
    // gap of 0.09 on each side of the slash.
    return (Phone(p) && !NearSegment(p, {-0.8f, -0.8f}, {0.8f, 0.8f}, 0.16f)) ||
           NearSegment(p, {-0.8f, -0.8f}, {0.8f, 0.8f}, 0.07f);
}
bool Star(Vec2 p) {
    // Five points: inside when the radius is under the star's outline at that angle.
    const float a = std::fmod(Angle(p) - kPi / 2.0f + 4.0f * kPi, 2.0f * kPi / 5.0f) - kPi / 5.0f;
    const float inner = 0.4f, outer = 0.95f;
    // The reciprocal of the radius is linear in t, which makes the edges straight: the outline is
    // at 0.95 for t = 0, about 0.56 for t = 0.5 and 0.4 for t = 1.
    const float t = std::abs(a) / (kPi / 5.0f);
    return glm::length(p) <= outer * inner / (inner + (outer - inner) * t);
}
bool StarEmpty(Vec2 p) {
    // Scaling the point up by 1.35 shrinks the star that is cut out to about 0.74 of the size,
    // leaving an outline.
    return Star(p) && !Star(p * 1.35f + Vec2(0, 0.05f));
}
bool CoinIcon(Vec2 p) {
    return InCircle(p, {0, 0}, 0.95f) && !InRing(p, {0, 0}, 0.62f, 0.72f);
}

}  // namespace

GlyphAtlas::~GlyphAtlas() {
    Shutdown();
}

TexelRect DownsampleRect(const std::vector<unsigned char>& src, int srcW, int srcH,
                         std::vector<unsigned char>& dst, TexelRect r) {
    const int w = std::max(1, srcW / 2), h = std::max(1, srcH / 2);
    // The start rounds down and the end rounds up, so a texel that is only half covered by the
    // change is rebuilt too: columns [3, 6) of the source give [1, 3) here, which read source
    // columns 2 to 5. `dst` must already have its full size.
    TexelRect out{std::max(0, r.x0 / 2), std::max(0, r.y0 / 2), std::min(w, (r.x1 + 1) / 2),
                  std::min(h, (r.y1 + 1) / 2)};
    for (int y = out.y0; y < out.y1; ++y)
        for (int x = out.x0; x < out.x1; ++x) {
            // The clamp matters once a side is down to one texel, which is then read twice.
            const int sx0 = std::min(2 * x, srcW - 1), sx1 = std::min(2 * x + 1, srcW - 1);
            const int sy0 = std::min(2 * y, srcH - 1), sy1 = std::min(2 * y + 1, srcH - 1);
            // Adding 2 before dividing rounds to nearest: 255, 255, 0, 0 sum to 510 and give 128,
            // not 127.
            const int sum = src[std::size_t(sy0) * srcW + sx0] + src[std::size_t(sy0) * srcW + sx1] +
                            src[std::size_t(sy1) * srcW + sx0] + src[std::size_t(sy1) * srcW + sx1];
            dst[std::size_t(y) * w + x] = (unsigned char)((sum + 2) / 4);
        }
    return out;
}

namespace {

// Icons, 4 × 4 samples a texel; pure functions of the shapes, so they are drawn away from the main thread.
constexpr int kIconSize = 96;

std::vector<unsigned char> DrawIcon(bool (*inside)(Vec2)) {
    const int is = kIconSize;
    std::vector<unsigned char> icon(std::size_t(is) * is);
    for (int y = 0; y < is; ++y)
        for (int x = 0; x < is; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 × 4 grid within the texel. Row 0 is the
                    // top of the picture while y grows upwards in the shapes, hence the flip.
                    const Vec2 p{(float(x) + (float(sx) + 0.5f) / 4.0f) / float(is) * 2.0f - 1.0f,
                                 1.0f - (float(y) + (float(sy) + 0.5f) / 4.0f) / float(is) * 2.0f};
                    hits += inside(p) ? 1 : 0;
                }
            // Multiplying before dividing keeps the fraction: 16 hits give 255, 8 give 127.
            icon[std::size_t(y) * is + x] = (unsigned char)(hits * 255 / 16);
        }
    return icon;
}

}  // namespace

bool GlyphAtlas::Init(const std::string& fontPath, std::string& error) {
    struct IconShape {
        const char* name;
        bool (*inside)(Vec2);
    };
    static constexpr IconShape kIcons[] = {
        {"gear", Gear},         {"restart", Restart},         {"soundOn", SoundOn},
        {"soundOff", SoundOff}, {"vibrationOn", VibrationOn}, {"vibrationOff", VibrationOff},
        {"star", Star},         {"starEmpty", StarEmpty},     {"coin", CoinIcon},
    };
    // The table is static, so the job captures nothing and the name pointers it returns stay good
    // after Init has returned.
    iconsDrawn_ = std::async(WorkerLaunch(), [] {
        std::vector<IconBitmap> drawn;
        for (const IconShape& shape : kIcons) drawn.push_back({shape.name, DrawIcon(shape.inside)});
        return drawn;
    });

    font_ = FontFace::Open(fontPath, kPixelSize, error);
    if (!font_) return false;
    // A font object serves one thread at a time, so a worker rasterises with its own copy (opened and
    // closed here: the font library wants those two calls on one thread at a time). Without threads the
    // glyphs are drawn later on this thread, with the one font.
    std::string workerError;
    if (kHasThreads) workerFont_ = FontFace::Open(fontPath, kPixelSize, workerError);
    // If the second copy of the font does not open, no job starts and Get rasterises each glyph
    // when it is first asked for. The job holds a bare pointer, so workerFont_ must outlive it.
    if (FontFace* font = kHasThreads ? workerFont_.get() : font_.get())
        glyphsDrawn_ = std::async(WorkerLaunch(), [font] {
            std::vector<GlyphBitmap> drawn;
            for (char32_t cp = 32; cp < 127; ++cp) drawn.push_back(Rasterise(font, cp));
            return drawn;
        });
    lineHeight_ = font_->LineSkip();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows are tightly packed bytes. With the default alignment of 4, GL would expect padding
    // after the rows of the levels that are 2 and 1 texels wide.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    levels_.clear();
    // Every level from 1024 down to 1 is created, eleven in all, zeroed so that unused space and
    // padding read as empty. Mipmapped sampling needs the whole chain up to GL_TEXTURE_MAX_LEVEL.
    for (int size = kSize, level = 0;; size /= 2, ++level) {
        levels_.emplace_back(std::size_t(size) * size, 0);
        glTexImage2D(GL_TEXTURE_2D, level, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE,
                     levels_.back().data());
        if (size == 1) break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, int(levels_.size()) - 1);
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
    std::vector<unsigned char> disc(std::size_t(n) * n), rounded(std::size_t(n) * n),
        shadow(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = (float(x) + 0.5f) / float(n) * 2.0f - 1.0f,
                        fy = (float(y) + 0.5f) / float(n) * 2.0f - 1.0f;
            const float r = std::sqrt(fx * fx + fy * fy);
            // Full up to a radius of 0.375 (1 - 1 / 1.6), then a straight fall to zero at the rim.
            disc[std::size_t(y) * n + x] = (unsigned char)(255.0f * Clamp01((1.0f - r) * 1.6f));
            const float fall = Clamp01(1.0f - r * r);
            // Squaring makes the fall level out at the rim: at half the radius it is 0.75² =
            // 0.5625, stored as 143.
            shadow[std::size_t(y) * n + x] = (unsigned char)(255.0f * fall * fall);
            // Rounded square: the corners are quarter circles of radius kRoundedCorner (in half-sides).
            const float c = 1.0f - kRoundedCorner;
            const float qx = std::max(std::abs(fx) - c, 0.0f), qy = std::max(std::abs(fy) - c, 0.0f);
            const float d = std::sqrt(qx * qx + qy * qy) - kRoundedCorner;  // < 0 inside
            // Half a side is n / 2 = 32 texels, so the product is the distance in texels and the
            // edge fades over one texel, with half coverage exactly on the outline.
            rounded[std::size_t(y) * n + x] = (unsigned char)(255.0f * Clamp01(0.5f - d * float(n) * 0.5f));
        }
    disc_ = Place(n, n, disc.data(), n);
    rounded_ = Place(n, n, rounded.data(), n);
    shadow_ = Place(n, n, shadow.data(), n);
    return true;
}

// get() leaves a future invalid, so each batch is placed once and later calls fall through both
// tests.
void GlyphAtlas::PlaceDrawn() {
    if (iconsDrawn_.valid())
        for (const IconBitmap& icon : iconsDrawn_.get())
            icons_[icon.name] = Place(kIconSize, kIconSize, icon.coverage.data(), kIconSize);
    if (glyphsDrawn_.valid()) {
        // A glyph already cached is skipped before Place, as emplace would keep the old entry but
        // the atlas space would be spent.
        for (const GlyphBitmap& glyph : glyphsDrawn_.get())
            if (!glyphs_.count(glyph.codePoint)) PlaceGlyph(glyph);
        workerFont_.reset();
    }
}

bool GlyphAtlas::Icon(std::string_view sprite, AtlasRegion& out) {
    PlaceDrawn();
    auto it = icons_.find(std::string(sprite));
    if (it == icons_.end()) return false;
    out = it->second;
    return true;
}

void GlyphAtlas::Shutdown() {
    // Letting a worker's future go waits for the worker; one never started is not run.
    iconsDrawn_ = {};
    // This must come before the worker's font is closed, because the job draws through a pointer
    // to it.
    glyphsDrawn_ = {};
    workerFont_.reset();
    icons_.clear();
    levels_.clear();
    // The destructor runs Shutdown again; with texture_ zeroed that second pass makes no GL call,
    // so an explicit Shutdown belongs where the context is still current.
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    font_.reset();
    glyphs_.clear();
}

// Packs in rows from left to right, each row as high as its tallest shape; rows are never
// revisited. `pitch` is the source's row length in texels. The texture is left bound on the active
// unit.
AtlasRegion GlyphAtlas::Place(int w, int h, const unsigned char* pixels, int pitch) {
    if (penX_ + w + kPad > kSize) {
        penX_ = 0;
        penY_ += rowHeight_ + kPad;
        rowHeight_ = 0;
    }
    if (penY_ + h + kPad > kSize) return {};  // full: the shape draws as nothing
    const int x = penX_ + kPad, y = penY_ + kPad;
    if (!levels_.empty()) {
        std::vector<unsigned char>& base = levels_[0];
        for (int row = 0; row < h; ++row)
            std::copy(pixels + std::size_t(row) * pitch, pixels + std::size_t(row) * pitch + w,
                      base.begin() + std::ptrdiff_t(std::size_t(y + row) * kSize + x));
        if (dirtyRect_.empty())
            dirtyRect_ = {x, y, x + w, y + h};
        else
            dirtyRect_ = {std::min(dirtyRect_.x0, x), std::min(dirtyRect_.y0, y),
                          std::max(dirtyRect_.x1, x + w), std::max(dirtyRect_.y1, y + h)};
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, pixels);
    // Row length is global GL state, and any later upload that expects tight rows would be skewed
    // if it stayed set.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    penX_ += w + kPad;
    rowHeight_ = std::max(rowHeight_, h);
    dirty_ = true;
    const float s = 1.0f / float(kSize);
    return {{float(x) * s, float(y) * s}, {float(x + w) * s, float(y + h) * s}};
}

// Static, so the worker running it touches no member of the atlas. Without a font the result is
// unknown, with zero advance.
GlyphAtlas::GlyphBitmap GlyphAtlas::Rasterise(const FontFace* font, char32_t cp) {
    GlyphBitmap g;
    g.codePoint = cp;
    if (!font) return g;
    GlyphPicture picture = font->Rasterise(cp);
    g.known = picture.known;
    g.advance = picture.advance;
    g.width = picture.width;
    g.height = picture.height;
    g.coverage = std::move(picture.coverage);
    return g;
}

// A glyph without a picture, or one that found no room, is stored too: it keeps its advance, so
// the text still moves on, and is not rasterised again on every request.
void GlyphAtlas::PlaceGlyph(const GlyphBitmap& b) {
    Glyph g;
    g.advance = b.advance;
    if (b.known && b.width > 0 && b.height > 0) {
        g.region = Place(b.width, b.height, b.coverage.data(), b.width);
        g.width = b.width;
        g.height = b.height;
        // A placed region ends at least kPad + 1 texels from the left, so a zero here can only be
        // the empty region of a full atlas.
        g.valid = g.region.uv1.x > 0.0f;
    }
    glyphs_.emplace(b.codePoint, g);
}

// The reference stays good while other glyphs are added, since unordered_map does not move its
// elements when it grows; Shutdown ends it. The first miss waits for the worker's whole batch,
// even for a code point outside it.
const Glyph& GlyphAtlas::Get(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    if (glyphsDrawn_.valid()) {
        PlaceDrawn();
        it = glyphs_.find(cp);
        if (it != glyphs_.end()) return it->second;
    }
    PlaceGlyph(Rasterise(font_.get(), cp));
    return glyphs_.find(cp)->second;
}

void GlyphAtlas::Bind() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (dirty_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        TexelRect r = dirtyRect_;
        int size = kSize;
        // Place has already uploaded level 0. Each level's written rectangle is the next one's
        // source, so the work shrinks quickly: columns [4, 36) become [2, 18), [1, 9), [0, 5) and
        // so on.
        for (std::size_t level = 1; level < levels_.size() && !r.empty(); ++level) {
            r = DownsampleRect(levels_[level - 1], size, size, levels_[level], r);
            size = std::max(1, size / 2);
            // The size is halved first because the row length must be that of the level being
            // sent; the pointer then starts at the rectangle's first texel and GL skips the rest
            // of each row.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, size);
            glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RED,
                            GL_UNSIGNED_BYTE, levels_[level].data() + std::size_t(r.y0) * size + r.x0);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        dirtyRect_ = {};
        dirty_ = false;
    }
}

}  // namespace engine::render
