/*
 * Tells for any control whether it may take a press and where it lies on the screen.
 */
#include "engine/ui/UiControl.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiLayout.h"

namespace engine {

bool UiControl::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

UiRect UiControl::ScreenRect() const {
    Canvas* root = nullptr;
    // Lays out the chain first so the bounds are current, which means this const call can write
    // Transforms.
    const UiFrame frame = UiLayout::LayoutChain(gameObject(), &root);
    return UiLayout::ScreenRect(gameObject(), frame, root);
}

void UiControl::Reflect(Fields& f) {
    f.Field("interactable", interactable);
}

}  // namespace engine
