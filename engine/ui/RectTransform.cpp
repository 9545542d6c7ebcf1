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

namespace {

// What a scene may give a layout: a control laid out a billion points away can never be tapped (a start
// button out there held the run for good). Anchors and the pivot are fractions of the parent.
constexpr Fields::Range kFraction{-10.0, 10.0, " (fractions of the parent)"};
constexpr Fields::Range kPoints{-100000.0, 100000.0, " points"};

}  // namespace

void RectTransform::Reflect(Fields& f) {
    f.Field("anchorMin", anchorMin);
    f.Limit("anchorMin", anchorMin, kFraction);
    f.Field("anchorMax", anchorMax);
    f.Limit("anchorMax", anchorMax, kFraction);
    f.Field("pivot", pivot);
    f.Limit("pivot", pivot, kFraction);
    f.Field("sizeDelta", sizeDelta);
    f.Limit("sizeDelta", sizeDelta, kPoints);
    f.Field("anchoredPosition", anchoredPosition);
    f.Limit("anchoredPosition", anchoredPosition, kPoints);
}

}  // namespace engine
