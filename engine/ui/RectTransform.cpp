/*
 * Runs the layout on demand for one rectangle. The setters store the value and at once lay out the
 * chain from the root canvas down to this object, so size() is current on return under an enabled
 * canvas; children are not laid out here.
 */
#include "engine/ui/RectTransform.h"

#include "engine/content/Fields.h"
#include "engine/ui/UiLayout.h"

namespace engine {

UiRect RectTransform::ScreenRect() {
    Canvas* root = nullptr;
    const UiFrame frame = UiLayout::LayoutChain(gameObject(), &root);
    return UiLayout::ScreenRect(gameObject(), frame, root);
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    anchoredPosition = p;
    Layout();
}

void RectTransform::SetSizeDelta(Vec2 s) {
    sizeDelta = s;
    Layout();
}

void RectTransform::Layout() {
    UiLayout::LayoutChain(gameObject(), nullptr);
}

void RectTransform::Reflect(Fields& f) {
    f.Field("anchorMin", anchorMin);
    f.Field("anchorMax", anchorMax);
    f.Field("pivot", pivot);
    f.Field("sizeDelta", sizeDelta);
    f.Field("anchoredPosition", anchoredPosition);
}

}  // namespace engine
