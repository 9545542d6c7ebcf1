/*
 * Works out which canvas governs a UI object and derives scale, camera and sorting order from it.
 * Render mode and scale come from the root, while sorting climbs only to the nearest canvas that
 * overrides it. Enabling and disabling keep the world's UiSystem informed.
 */
#include "engine/ui/Canvas.h"

#include <cassert>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/input/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// The nearest enabled canvas strictly above `canvas`.
Canvas* ParentCanvas(const Canvas& canvas) {
    for (const Transform* t = canvas.transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

}  // namespace

Canvas* Canvas::rootCanvas() const {
    Canvas* root = UiLayout::RootCanvasOf(gameObject());
    // With no root found the canvas stands in for itself, so callers may dereference the result
    // unchecked.
    return root ? root : const_cast<Canvas*>(this);
}

RenderMode Canvas::effectiveRenderMode() const {
    return rootCanvas()->renderMode;
}

float Canvas::scaleFactor() const {
    return rootCanvas()->rootScaleFactor();
}

float Canvas::rootScaleFactor() const {
    assert(rootCanvas() == this);
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    // Code can set a component to zero or less, which would break the divisions below.
    const Vec2 ref = glm::max(referenceResolution, Vec2(1.0f));
    // Blending in log space keeps a screen twice as wide and half as tall at scale 1 for a 0.5 match.
    const float byWidth = std::log2(float(Screen::width()) / ref.x);
    const float byHeight = std::log2(float(Screen::height()) / ref.y);
    // A 2160 × 1920 screen against 1080 × 1920 gives logs 1 and 0; a match of 0.5 blends them to
    // 0.5, a scale of about 1.41.
    return std::exp2(Lerp(byWidth, byHeight, Clamp01(matchWidthOrHeight)));
}

Camera* Canvas::eventCamera() const {
    if (effectiveRenderMode() != RenderMode::WorldSpace) return nullptr;
    // A nested canvas's own camera comes before the root's.
    if (Camera* c = worldCamera.get()) return c;
    if (Camera* c = rootCanvas()->worldCamera.get()) return c;
    return Camera::main();
}

int Canvas::effectiveSortingOrder() const {
    const Canvas* c = this;
    // A nested canvas of order 9 without the override, under a root of order 5, sorts at 5.
    while (!c->overrideSorting) {
        const Canvas* up = ParentCanvas(*c);
        if (!up) break;
        c = up;
    }
    return c->sortingOrder;
}

void Canvas::Reflect(Fields& f) {
    f.Field("sortingOrder", sortingOrder);
    f.Field("overrideSorting", overrideSorting);
    f.Enum("renderMode", renderMode,
           {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay}, {"WorldSpace", RenderMode::WorldSpace}});
    f.Field("worldCamera", worldCamera);
    f.Field("referenceResolution", referenceResolution);
    // The canvas scales by the screen over this: 0 or 1e30 leaves nothing on screen to tap.
    f.Limit("referenceResolution", referenceResolution, {1.0, 100000.0, " points"});
    f.Field("matchWidthOrHeight", matchWidthOrHeight);
}

void Canvas::OnEnable() {
    UiSystem::Of(world()).AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->RemoveCanvas(this);
}

}  // namespace engine
