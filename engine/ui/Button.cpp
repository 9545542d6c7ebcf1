/*
 * Runs a click, whether from a pointer release or a direct call, in two stages: the bound
 * component operations in list order, then the onClick event.
 */
#include "engine/ui/Button.h"

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

bool Button::Click() {
    if (!IsInteractable()) return false;
    // A copy: a bound operation may edit this button's bindings.
    const std::vector<MethodBinding> bindings = onClickBindings;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const MethodBinding& b = bindings[i];
        // Looked up just before its own call, after earlier bindings have run; the cast also gives
        // null for an object that is not a Component.
        auto* target = dynamic_cast<Component*>(Object::Find(b.target));
        const std::string where = "Button '" + gameObject().name() + "': onClick binding " +
                                  std::to_string(i) + " (" + b.method + ")";
        if (!target) {
            Log::Error(where + ": its target component is gone or was never set; skipped");
            continue;
        }
        if (!Methods::Invoke(*target, b.method))
            Log::Error(where + ": " + target->TypeName() + " registers no operation '" + b.method +
                       "'; register it with Methods::Register");
    }
    // Raised even if bindings were skipped or failed, so true means the click was accepted, not
    // that an operation ran.
    onClick.Raise();
    return true;
}

void Button::OnRelease(const PointerEvent&, bool over) {
    if (over) Click();
}

void Button::Reflect(Fields& f) {
    UiControl::Reflect(f);
    // The key "onClick" holds the bindings list, not the onClick event.
    f.Field("onClick", onClickBindings);
}

}  // namespace engine
