#pragma once
// The scene-file names of the camera components.

namespace engine {

/// Registers Camera, VirtualCamera, CameraFollow, CameraLookAt and CameraBrain; call once at start-up.
void RegisterCameraComponents();

}  // namespace engine
