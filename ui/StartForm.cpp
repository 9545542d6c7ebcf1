#include "ui/StartForm.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/Extensions.h"
#include "game/RoutineTemplate.h"

namespace skycrowd {

void StartForm::Reflect(engine::Fields& f) {
    f.Field("levelPanel", levelPanel);
    f.Field("levelText", levelText);
    f.Field("textShowTime", textShowTime);
}

void StartForm::InitInternal() {}

void StartForm::ShowInternal() {
    engine::GameObject* panel = levelPanel.get();
    if (!panel) return;
    Extensions::SetActive(*panel);
    engine::Ref<engine::GameObject> p(panel);
    RoutineTemplate::WaitAndDoRoutine(this, textShowTime, [p] {
        if (engine::GameObject* go = p.get()) Extensions::SetInactive(*go);
    });
}

}  // namespace skycrowd
