// The UI pass's gathering: the rectangles, fills and text of UiSystem::DrawList() and the bars of the
// world's Drawables, as quads in pixels (origin bottom-left), drawn on top in one batch.
#include <algorithm>
#include <string>

#include "engine/render/RendererImpl.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine::render {

namespace {
// Decodes one UTF-8 code point; bad bytes read as U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}
}  // namespace

void WorldRenderer::Impl::Rect(float x0, float y0, float x1, float y1, AtlasRegion r, Color color) {
    Quad2d(ui, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, r, color);
    ++stats->uiQuads;
}

void WorldRenderer::Impl::RoundedRect(const UiRect& rect, Color color, float radius) {
    // Nine pieces: the corners keep their radius in pixels, the edges and the middle stretch.
    const AtlasRegion a = atlas.rounded();
    radius = std::min({radius, rect.width * 0.5f, rect.height * 0.5f});
    const float xs[4] = {rect.x, rect.x + radius, rect.x + rect.width - radius, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + radius, rect.y + rect.height - radius, rect.y + rect.height};
    const float mu = (a.uv0.x + a.uv1.x) * 0.5f, mv = (a.uv0.y + a.uv1.y) * 0.5f;
    const float us[4] = {a.uv0.x, mu, mu, a.uv1.x};
    const float vs[4] = {a.uv1.y, mv, mv, a.uv0.y};  // v grows downwards in the atlas
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            AtlasRegion piece{{us[i], vs[j + 1]}, {us[i + 1], vs[j]}};
            Rect(xs[i], ys[j], xs[i + 1], ys[j + 1], piece, color);
        }
}

void WorldRenderer::Impl::DrawText(const Text& text, const UiRect& rect, Color color, float pixelSize) {
    const std::string& s = text.text();
    if (s.empty() || pixelSize < 1.0f || color.a <= 0.0f) return;
    const float k = pixelSize / float(GlyphAtlas::kPixelSize);
    // Lines and their widths first, for the alignment.
    struct Line {
        std::vector<const Glyph*> glyphs;
        float width = 0;
    };
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = NextCodePoint(s, i);
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        const Glyph& g = atlas.Get(cp);
        lines.back().glyphs.push_back(&g);
        lines.back().width += float(g.advance) * k;
    }
    const int align = int(text.alignment);
    const int col = align % 3, row = align / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float lineH = float(atlas.lineHeight()) * k;
    const float blockH = lineH * float(lines.size());
    float top = row == 0   ? rect.y + rect.height
                : row == 1 ? rect.center().y + blockH * 0.5f
                           : rect.y + blockH;
    // A soft drop shadow keeps labels readable over the bright sky and the track.
    const float shadow = pixelSize >= 12.0f ? std::max(1.0f, pixelSize * 0.07f) : 0.0f;
    for (const Line& line : lines) {
        float x = col == 0   ? rect.x
                  : col == 1 ? rect.center().x - line.width * 0.5f
                             : rect.x + rect.width - line.width;
        for (const Glyph* g : line.glyphs) {
            if (g->valid) {
                const float w = float(g->width) * k, h = float(g->height) * k;
                if (shadow > 0.0f)
                    Rect(x + shadow, top - h - shadow, x + w + shadow, top - shadow, g->region,
                         Color(0.05f, 0.08f, 0.2f, color.a * 0.55f));
                Rect(x, top - h, x + w, top, g->region, color);
            }
            x += float(g->advance) * k;
        }
        top -= lineH;
    }
}

void WorldRenderer::Impl::GatherUi(World& world, int width, int height) {
    ui.clear();
    UiSystem& uiSystem = UiSystem::Of(world);
    std::vector<UiDrawItem> items = uiSystem.DrawList();
    // World-space canvases (gate labels, the boss's bar) go under the screen's own layer.
    auto isWorld = [](const UiDrawItem& item) {
        const Canvas* c = item.component->gameObject().GetComponentInParent<Canvas>();
        return c && c->effectiveRenderMode() == RenderMode::WorldSpace;
    };
    std::stable_partition(items.begin(), items.end(), isWorld);

    // Sliders with no images of their own (the boss's health bar) draw as a bar: track, then fill.
    for (Component* bar : Drawables::Of(world).bars.items) {
        const auto* slider = static_cast<const Slider*>(bar);
        const GameObject& go = slider->gameObject();
        if (!slider->enabled() || go.GetComponentInChildren<Image>()) continue;
        RectTransform* rt = go.GetComponent<RectTransform>();
        if (!rt) continue;
        const UiRect r = rt->ScreenRect();
        if (r.width <= 0 || r.height <= 0 || r.x > float(width) || r.y > float(height)) continue;
        const float pad = std::max(1.0f, r.height * 0.12f);
        RoundedRect(r, Color(0.1f, 0.1f, 0.15f, 0.75f), r.height * 0.5f);
        UiRect fill{r.x + pad, r.y + pad, (r.width - 2 * pad) * Clamp01(slider->normalizedValue()),
                    r.height - 2 * pad};
        if (fill.width > 0) RoundedRect(fill, Color(0.95f, 0.25f, 0.25f, 1.0f), fill.height * 0.5f);
    }

    for (const UiDrawItem& item : items) {
        const UiRect& r = item.rect;
        if (r.width <= 0 || r.height <= 0) continue;
        if (r.x > float(width) || r.y > float(height) || r.x + r.width < 0 || r.y + r.height < 0) continue;
        if (item.kind == UiDrawItem::Kind::Image) {
            const auto* image = static_cast<const Image*>(item.component);
            UiRect shown = r;
            shown.width *= Clamp01(image->fillAmount);
            if (shown.width <= 0 || item.color.a <= 0) continue;
            const std::string& sprite = image->sprite;
            if (sprite.empty()) {
                Rect(shown.x, shown.y, shown.x + shown.width, shown.y + shown.height, atlas.white(),
                     item.color);
            } else if (AtlasRegion icon; atlas.Icon(sprite, icon)) {
                // Icons keep their square shape inside the rectangle, with a soft shadow like the text's.
                const float d = std::min(shown.width, shown.height);
                const Vec2 c = shown.center();
                const float off = std::max(1.0f, d * 0.03f);
                Rect(c.x - d * 0.5f + off, c.y - d * 0.5f - off, c.x + d * 0.5f + off, c.y + d * 0.5f - off,
                     icon, Color(0.05f, 0.08f, 0.2f, item.color.a * 0.35f));
                Rect(c.x - d * 0.5f, c.y - d * 0.5f, c.x + d * 0.5f, c.y + d * 0.5f, icon, item.color);
            } else {
                // A named sprite we have no picture of: a rounded panel in its colour.
                RoundedRect(shown, item.color, std::min(shown.width, shown.height) * 0.25f);
            }
        } else {
            const auto* text = static_cast<const Text*>(item.component);
            const RectTransform* rt = text->gameObject().GetComponent<RectTransform>();
            // Pixels per canvas unit from the drawn rectangle: it holds the canvas scale, the object's scale
            // (pulsing counters) and, for world space, the distance to the camera.
            float perUnit = 1.0f;
            if (rt && rt->size().y > 0.0f) {
                perUnit = r.height / rt->size().y;
            } else if (const Canvas* c = text->gameObject().GetComponentInParent<Canvas>()) {
                perUnit = c->scaleFactor();
            }
            // Text taller than its rectangle is fitted to it (the boss's health number is authored that way).
            const float pixels = std::min(float(text->fontSize) * perUnit, r.height * 1.1f);
            DrawText(*text, r, item.color, pixels);
        }
    }
}

}  // namespace engine::render
