#pragma once
// CoinMove: a coin drawn towards the object tagged _targetTag while it is near, and flying to the world
// point just in front of the camera under the on-screen coin counter (tag "CoinUI"). A visual effect only:
// the coin balance does not change. It deactivates on reaching that point and is destroyed on touching
// the target object.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

class CoinMove : public engine::Component {
  public:
    ENGINE_COMPONENT(CoinMove)

    /// Scene: attraction radius around the target and arrival radius around the counter point, units.
    float _distance = 5.0f;
    /// Scene: rate of the attraction towards the target, 1/s.
    float _moveSpeed = 5.0f;
    /// Scene: tag of the target object.
    std::string _targetTag;

    /// Recomputes the counter point and the world point the coin flies to (done once, on creation).
    void SetUICoordTo3D();

    engine::GameObject* targetObject() const { return _targetTransform.get(); }
    engine::Vec3 targetPosition() const { return _targetPosition; }

    void Reflect(engine::Fields& f) override;
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    // Transforms belong to their objects, so the objects are held.
    engine::Ref<engine::GameObject> _targetTransform;
    engine::Ref<engine::GameObject> _coinUITransform;
    engine::Vec3 _coinPoint{0.0f};
    engine::Vec3 _targetPosition{0.0f};
};

}  // namespace skycrowd
