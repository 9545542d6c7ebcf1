#pragma once
// Canvas: the root of a tree of UI objects, and the sorting group of the objects under it.
//
// - A root canvas (no enabled canvas above it) is drawn and hit-tested by its own sortingOrder.
// - A nested canvas with overrideSorting sorts its subtree by its own sortingOrder; without it, the subtree
//   sorts with the canvas above. Higher orders are drawn later and are hit first; equal orders fall back
//   to hierarchy order (later objects on top).
// - ScreenSpaceOverlay: the root fills the screen. The layout is made for referenceResolution and scaled
//   by scaleFactor(); the root's Transform is placed at the screen centre with that scale, so positions
//   under it read as screen pixels.
// - WorldSpace: the root stays where its Transform puts it (canvas units = the object's local units);
//   points are turned into screen pixels by eventCamera().
// Nested canvases take the render mode and scale of their root.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas final : public Component {
  public:
    ENGINE_COMPONENT(Canvas)

    int sortingOrder = 0;
    /// Nested canvases only: sort by this canvas's own sortingOrder.
    bool overrideSorting = false;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// The event camera of a world-space canvas; Camera::main() when empty.
    Ref<Camera> worldCamera;
    /// Pixels of the screen the layout was made for (portrait 1080 × 1920); both > 0.
    Vec2 referenceResolution{1080.0f, 1920.0f};
    /// 0 scales with the screen's width, 1 with its height, in between a logarithmic blend (0..1).
    float matchWidthOrHeight = 0.5f;

    /// Screen pixels per canvas unit for a screen-space root, from Screen's size; the root's factor for a
    /// nested canvas; 1 for world space. > 0.
    float scaleFactor() const;
    /// scaleFactor() of a canvas known to be a root, without the walk up to find its root.
    float rootScaleFactor() const;
    /// The topmost enabled canvas at or above this one.
    Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }
    /// The root's render mode.
    RenderMode effectiveRenderMode() const;
    /// For world space: worldCamera, or Camera::main() when empty. Null for screen space.
    Camera* eventCamera() const;
    /// The order this canvas's own elements sort by (its own, or that of the canvas it sorts with).
    int effectiveSortingOrder() const;

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
