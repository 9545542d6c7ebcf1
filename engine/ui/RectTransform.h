#pragma once
// RectTransform: the rectangle of a UI object inside its parent's rectangle (the usual anchor model).
//
// Units are canvas units: screen pixels divided by the canvas scale factor (Canvas::scaleFactor), so a
// layout made for the reference resolution keeps its proportions on every screen. Given the parent's
// rectangle P (in the parent's local space, origin at the parent's pivot):
//   anchor box   = P.min + anchorMin × P.size .. P.min + anchorMax × P.size
//   size         = anchor box size + sizeDelta
//   pivot point  = lerp(anchor box min, max, pivot) + anchoredPosition   (this object's local origin)
//
// The layout writes the object's Transform: its local position becomes the pivot point (z 0), so under a
// screen-space canvas transform().position() is the pivot's screen position in pixels (x, y, z 0).
// Rotation and scale of the Transform are left alone and apply around the pivot. Moving the Transform
// (a tween of the local or world position) is read back into anchoredPosition at the next layout, so
// both ways of moving an element agree.
//
// The layout runs in the input phase of every frame and whenever ScreenRect() or the setters below are
// called. An object under a canvas without a RectTransform fills its parent's rectangle and keeps its
// Transform as it is.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

/// An axis-aligned rectangle in screen pixels, origin bottom-left, y up.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    /// Edges count as inside. An empty rectangle (width or height <= 0) contains nothing.
    bool Contains(Vec2 p) const {
        return width > 0 && height > 0 && p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
};

class RectTransform final : public Component {
  public:
    ENGINE_COMPONENT(RectTransform)

    /// Fractions of the parent's rectangle, 0..1 (min <= max on each axis for a sensible layout).
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// Fraction of this rectangle that sits at the pivot point, 0..1.
    Vec2 pivot{0.5f, 0.5f};
    /// Canvas units added to the anchor box's size.
    Vec2 sizeDelta{100.0f, 100.0f};
    /// Canvas units from the anchor reference point to the pivot.
    Vec2 anchoredPosition{0.0f, 0.0f};

    /// Lays out the chain from the canvas down to this object and returns its bounds on the screen, in
    /// pixels (for a world-space canvas: projected through the canvas's event camera; empty when the
    /// camera is missing or the rectangle reaches behind it).
    UiRect ScreenRect();
    /// Size of this rectangle in canvas units, as of the last layout.
    Vec2 size() const { return size_; }

    void SetAnchoredPosition(Vec2 p);
    void SetSizeDelta(Vec2 s);
    /// Applies the layout of this object (and the chain above it) now.
    void Layout();

    void Reflect(Fields& fields) override;

  private:
    friend class UiLayout;
    Vec2 size_{0.0f};
    Vec3 lastLocal_{0.0f};  // the local position the layout wrote last
    bool placed_ = false;
};

}  // namespace engine
