#pragma once
// CounterScaler: scales an object uniformly by Stats(crowd filling) at every
// EventManager::OnUnitFillingChanged.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace skycrowd {

class CounterScaler : public engine::Component {
  public:
    ENGINE_COMPONENT(CounterScaler)

    /// Scene: what is scaled; this object when left empty.
    engine::Ref<engine::GameObject> scaleTarget;
    /// Scene: crowd filling (0..1) to scale factor.
    engine::AnimationCurve Stats;

    /// scaleTarget's local scale = (s, s, s), s = Stats(obj).
    void FillingChanged(float obj);

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace skycrowd
