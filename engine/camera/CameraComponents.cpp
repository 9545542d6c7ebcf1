/*
 * Ties each camera component type to the name ComponentRegistry creates it by. Each string matches
 * the type name that ENGINE_COMPONENT returns from TypeName(), so keep the two in step.
 */
#include "engine/camera/CameraComponents.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraFollow.h"
#include "engine/camera/CameraLookAt.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

void RegisterCameraComponents() {
    ComponentRegistry& r = ComponentRegistry::Get();
    r.Register<Camera>("Camera");
    r.Register<VirtualCamera>("VirtualCamera");
    r.Register<CameraFollow>("CameraFollow");
    r.Register<CameraLookAt>("CameraLookAt");
    r.Register<CameraBrain>("CameraBrain");
}

}  // namespace engine
