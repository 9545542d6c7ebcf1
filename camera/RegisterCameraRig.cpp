/*
 * Enters the camera component classes in the component registry under fixed name strings, and two
 * MiniSceneHelper operations in the method table.
 */
#include "camera/RegisterCameraRig.h"

#include "camera/CameraConstantWidth.h"
#include "camera/CameraParallax.h"
#include "camera/MiniSceneHelper.h"
#include "camera/TargetFollower.h"
#include "camera/VirtualCameraController.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"

namespace skycrowd {

void RegisterCameraRigComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // Scenes refer to these strings, so changing one breaks the scenes that use the old name.
    r.Register<VirtualCameraController>("VirtualCameraController");
    r.Register<TargetFollower>("TargetFollower");
    r.Register<CameraParallax>("CameraParallax");
    r.Register<MiniSceneHelper>("MiniSceneHelper");
    r.Register<CameraConstantWidth>("CameraConstantWidth");

    // SetCamera takes arguments, which scene bindings cannot pass; only the argument-free operations are
    // here.
    engine::Methods::Register<MiniSceneHelper>("MiniSceneHelper", "StartScene", &MiniSceneHelper::StartScene);
    // The type string matches the name the component is registered under above; keep the two in
    // step.
    engine::Methods::Register<MiniSceneHelper>("MiniSceneHelper", "StopScene", &MiniSceneHelper::StopScene);
}

}  // namespace skycrowd
