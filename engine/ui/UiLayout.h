#pragma once
// UiLayout: the layout and screen-rectangle arithmetic shared by RectTransform, Canvas and UiSystem.
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class GameObject;

/// A laid-out rectangle in its object's local space: `size` in canvas units, `pivot` (0..1) at the origin.
struct UiFrame {
    Vec2 size{0.0f};
    Vec2 pivot{0.5f, 0.5f};
};

class UiLayout {
  public:
    /// The topmost enabled Canvas on `object` or its ancestors; null when there is none.
    static Canvas* RootCanvasOf(const GameObject& object);
    /// Places a root canvas (screen space: at the screen centre, scaled) and returns its frame.
    static UiFrame PlaceRoot(Canvas& root);
    /// Lays out one object inside its parent's frame and returns its own frame.
    static UiFrame PlaceChild(GameObject& object, const UiFrame& parent);
    /// Lays out the chain from the root canvas down to `object`; `root` receives the root canvas (or null).
    static UiFrame LayoutChain(GameObject& object, Canvas** root);
    /// Screen bounds of a laid-out object, in pixels (see RectTransform::ScreenRect).
    static UiRect ScreenRect(const GameObject& object, const UiFrame& frame, const Canvas* root);
};

}  // namespace engine
