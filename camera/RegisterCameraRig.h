#pragma once
// The scene-file names of the game's camera components and their scene-callable operations.

namespace skycrowd {

/// Registers VirtualCameraController, TargetFollower, CameraParallax, MiniSceneHelper and
/// CameraConstantWidth, and MiniSceneHelper's StartScene / StopScene; call once at start-up.
void RegisterCameraRigComponents();

}  // namespace skycrowd
