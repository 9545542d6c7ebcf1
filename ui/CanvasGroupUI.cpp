/*
 * Runs a screen's fades as routines that move the canvas group's alpha from its current value to 1
 * or 0. Show and Hide both stop the running routine first, so two fades never write the alpha in
 * turn. The object is activated before a fade in and deactivated only by the end callback of a
 * fade out.
 */
#include "ui/CanvasGroupUI.h"

#include "engine/content/Fields.h"
#include "engine/ui/CanvasGroup.h"
#include "game/Extensions.h"
#include "game/RoutineTemplate.h"

namespace skycrowd {

void CanvasGroupUI::Reflect(engine::Fields& f) {
    f.Field("fadeTime", fadeTime);
}

void CanvasGroupUI::Awake() {
    canvasGroup = gameObject().GetComponent<engine::CanvasGroup>();
}

float CanvasGroupUI::Alpha() const {
    engine::CanvasGroup* group = canvasGroup.get();
    return group ? group->alpha : 0.0f;
}

void CanvasGroupUI::SetAlpha(float alpha) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->alpha = alpha;
}

void CanvasGroupUI::Show() {
    Extensions::SetActive(*this);
    // A running fade out would deactivate the screen when it ends.
    StopAllRoutines();
    engine::Ref<CanvasGroupUI> self(this);
    // Starting at alpha 0.4, the fade covers only the remaining 0.6 but still takes the whole
    // fadeTime.
    RoutineTemplate::LerpRoutine(this, fadeTime, Alpha(), 1.0f, [self](float a) {
        if (CanvasGroupUI* s = self.get()) s->SetAlpha(a);
    });
}

void CanvasGroupUI::Hide() {
    StopAllRoutines();
    // The callbacks hold a Ref instead of `this`, so they do nothing once the component is gone.
    engine::Ref<CanvasGroupUI> self(this);
    RoutineTemplate::LerpRoutine(
        this, fadeTime, Alpha(), 0.0f,
        [self](float a) {
            if (CanvasGroupUI* s = self.get()) s->SetAlpha(a);
        },
        [self] {
            if (CanvasGroupUI* s = self.get()) Extensions::SetInactive(*s);
        });
}

}  // namespace skycrowd
