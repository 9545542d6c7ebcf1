#pragma once
// CoinMove: a coin drawn towards the object tagged _targetTag while it is near, and flying to the point
// just in front of the camera under the on-screen coin counter (tag "CoinUI"). The flight is in the
// camera's frame, so that a coin dropped in flight reaches the counter however the camera moves. A visual
// effect only: the coin balance does not change. It deactivates on reaching that point (where it is drawn
// over the counter) and is destroyed on touching the target object.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Renderer;
}

namespace skycrowd {

class CoinMove : public engine::Component {
  public:
    ENGINE_COMPONENT(CoinMove)

    /// Scene: attraction radius around the target, units.
    float _distance = 5.0f;
    /// Scene: the coin has reached the counter within this distance of its point (units, in front of the
    /// camera: 0.1 is about 40 px at 1920 px high). [Limit: > 0]
    float _arrivalDistance = 0.1f;
    /// Scene: rate of the attraction towards the target, 1/s.
    float _moveSpeed = 5.0f;
    /// Scene: tag of the target object.
    std::string _targetTag;

    /// Raised once by each coin that reaches the counter point or touches its target, after it has
    /// stopped counting as in flight.
    static engine::Callback<> OnArrived;
    /// Coins of `world` still on their way (active CoinMove components).
    static int InFlight(engine::World& world);

    /// Recomputes the counter point and the point the coin flies to (done once, on creation).
    void SetUICoordTo3D();

    engine::GameObject* targetObject() const { return _targetTransform.get(); }
    /// The point the coin flies to, in world space for the camera as it is now.
    engine::Vec3 targetPosition() const;

    void Reflect(engine::Fields& f) override;
    void Awake() override;
    /// After the camera brain has placed the camera for this frame: a coin rides in the camera's frame, and
    /// one placed before the camera moved would be drawn where the camera left it (half a unit a frame in a
    /// steep climb).
    int ExecutionOrder() const override { return 10001; }
    /// Flies, then (in a drawn world) turns the coin's mesh in place: a row of coins turns out of step.
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Validate(engine::ValidationReport& report) const override;

  private:
    void Fly();
    void Spin();
    // Transforms belong to their objects, so the objects are held.
    engine::Ref<engine::GameObject> _targetTransform;
    engine::Ref<engine::GameObject> _coinUITransform;
    engine::Ref<engine::Renderer> _renderer;  // the coin's own mesh, which Spin turns
    engine::Vec3 _coinPoint{0.0f};
    engine::Vec3 _targetPosition{0.0f};  // world space, as the camera was on creation
    engine::Vec3 _targetInCamera{0.0f};  // the same point in the camera's frame
    bool _inCamera = false;              // the point is known in the camera's frame
    engine::Vec3 _coinInCamera{0.0f};    // where the coin rides in the camera's frame
    bool _riding = false;                // _coinInCamera is set
    float _startDepth = 0.0f;            // in front of the camera when the ride began
    engine::Vec3 _startScale{1.0f};
};

}  // namespace skycrowd
