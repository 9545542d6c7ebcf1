#pragma once
// TargetFollower: moves its object smoothly after a target's world position, closing
// clamp(frame time × Sensetivity, 0, 1) of the remaining distance every frame.
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

class TargetFollower : public engine::Component {
  public:
    ENGINE_COMPONENT(TargetFollower)

    /// What is followed; while empty the object stays where it is.
    engine::Ref<engine::GameObject> target;
    /// Per second, >= 0.
    float Sensetivity = 5.0f;

    /// EventManager::OnFirstPlanerChanged (subscribed on the first frame): follows `newPlaner` from now on.
    void FirstPlanerChanged(engine::GameObject* newPlaner);

    void Reflect(engine::Fields& f) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace skycrowd
