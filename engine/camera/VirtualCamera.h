#pragma once
// VirtualCamera: a camera pose the main camera's CameraBrain can take over.
//
// A virtual camera is live while it is enabled on an active object. Of the live ones, the brain shows
// the one activated most recently; among those activated in the same frame, the highest priority, then
// the one activated last. Every LateUpdate it computes its pose and writes it to its own transform:
//   position = CameraFollow target's position + followOffset (else its object's position);
//   rotation = looking at CameraLookAt target's position + trackedObjectOffset, world up as up
//              (else its object's rotation).
#include <cstdint>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class CameraFollow;
class CameraLookAt;

/// What a camera shows: world pose and vertical field of view (degrees).
struct CameraPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;
};

class VirtualCamera : public Component {
  public:
    ENGINE_COMPONENT(VirtualCamera)

    /// Vertical field of view given to the main camera, degrees, in (0, 180).
    float fieldOfView = 60.0f;
    /// Breaks ties between cameras activated in the same frame; higher wins.
    int priority = 10;

    /// The companions on the same object; null when absent.
    CameraFollow* GetFollow() const;
    CameraLookAt* GetLookAt() const;

    /// Recomputes the pose now (see above) and writes it to this object's transform.
    void UpdatePose();
    /// The pose as last written, with this camera's field of view.
    CameraPose pose() const;

    /// The camera the brain of `world` shows, or null when none is live.
    static VirtualCamera* Live(const World& world);

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

  private:
    std::uint64_t activationFrame_ = 0;
    std::uint64_t activationOrder_ = 0;
};

}  // namespace engine
