/*
 * Folds the canvas groups on an object and its ancestors into one alpha or one yes/no answer. The
 * three queries share one walk up the Transform parents and start from 1 or true, which is also
 * the result without groups.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

template <class F>
void ForEachGroup(const GameObject& object, F&& fn) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        t->gameObject().ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
            if (g.enabled()) fn(g);
        });
}

}  // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float a = 1.0f;
    // Clamping comes before the product, so alphas of 2.0 and 0.5 give 0.5, not 1.
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= Clamp01(g.alpha); });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

void CanvasGroup::Reflect(Fields& f) {
    f.Field("alpha", alpha);
    f.Field("interactable", interactable);
    f.Field("blocksRaycasts", blocksRaycasts);
}

}  // namespace engine
