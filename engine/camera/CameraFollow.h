#pragma once
// CameraFollow: where a virtual camera's body sits. On the virtual camera's object.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class CameraFollow : public Component {
  public:
    ENGINE_COMPONENT(CameraFollow)

    /// Followed object; while empty the camera body stays where its object is.
    Ref<GameObject> target;
    /// World-space offset from the target's position to the camera body, world units; read every frame.
    Vec3 followOffset{0.0f, 0.0f, -10.0f};

    void Reflect(Fields& fields) override;
};

}  // namespace engine
