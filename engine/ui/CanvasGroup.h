#pragma once
// CanvasGroup: alpha and interaction switches for a subtree of UI objects.
//
// Groups nest: the alpha of an object is the product of the alphas of every enabled group on it and above
// it; it is interactable only when every such group is interactable, and hit-tested only when every such
// group blocks raycasts and the product of alphas is above 0 (a fully faded panel lets presses through).
// A disabled group counts for nothing.
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

class CanvasGroup final : public Component {
  public:
    ENGINE_COMPONENT(CanvasGroup)

    /// 0..1; values outside are clamped where they are used.
    float alpha = 1.0f;
    /// False: controls under the group ignore presses (they still cover what lies beneath).
    bool interactable = true;
    /// False: the group's subtree is invisible to hit tests; presses reach what lies beneath.
    bool blocksRaycasts = true;

    /// Product of the (clamped) alphas of the enabled groups on `object` and its ancestors; 1 without any.
    static float AlphaAt(const GameObject& object);
    /// Every enabled group on `object` and its ancestors is interactable.
    static bool InteractableAt(const GameObject& object);
    /// Every enabled group on `object` and its ancestors blocks raycasts.
    static bool BlocksRaycastsAt(const GameObject& object);

    void Reflect(Fields& fields) override;
};

}  // namespace engine
