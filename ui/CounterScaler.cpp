/*
 * Maps crowd filling through a curve to one factor for all three axes. It is driven by the event
 * alone, from Start to OnDestroy, so the target keeps its scene scale until the first raise.
 */
#include "ui/CounterScaler.h"

#include "engine/content/Fields.h"
#include "game/EventManager.h"

namespace skycrowd {

void CounterScaler::Reflect(engine::Fields& f) {
    f.Field("scaleTarget", scaleTarget);
    f.Field("Stats", Stats);
}

void CounterScaler::Start() {
    if (!scaleTarget) scaleTarget = &gameObject();
    EventManager::OnUnitFillingChanged.Add(this, &CounterScaler::FillingChanged);
}

void CounterScaler::FillingChanged(float obj) {
    const float s = Stats.Evaluate(obj);
    if (engine::GameObject* t = scaleTarget.get()) t->transform().SetLocalScale({s, s, s});
}

void CounterScaler::OnDestroy() {
    EventManager::OnUnitFillingChanged.Remove(this, &CounterScaler::FillingChanged);
}

}  // namespace skycrowd
