#pragma once
// CameraLookAt: where a virtual camera aims. On the virtual camera's object.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class CameraLookAt : public Component {
  public:
    ENGINE_COMPONENT(CameraLookAt)

    /// Object aimed at; while empty the camera keeps its object's rotation.
    Ref<GameObject> target;
    /// World-space offset from the target's position to the aim point, world units; read every frame.
    Vec3 trackedObjectOffset{0.0f};

    void Reflect(Fields& fields) override;
};

}  // namespace engine
