#pragma once
// VirtualCameraController: decides which of the rig's three virtual cameras is live and keeps easing the
// game camera's follow offset, look-at offset and field of view towards targets set by gameplay events.
//
// Phases, once per controller (nothing resets them):
//   before the first OnFlyStarted  the game camera's offsets approach StartCameraPos / StartCameraLook;
//   OnGameStarted                  the game camera alone is active;
//   first OnFlyStarted             the offsets approach targets blended by FillingCurve(crowd filling);
//   OnFlyEnded                     the end camera alone is active.
// The field of view approaches gameFov + multiplierDeltaFov (after each OnMultiplie) + heightDeltaFov
// (from OnUnitVelovityChanged) until the controller is disabled.
//
// Needs at least two cameras, the game camera (index 1) with a CameraFollow and a CameraLookAt; otherwise
// it logs an error naming its object on creation and leaves the cameras alone.
#include <vector>

#include "engine/camera/CameraFollow.h"
#include "engine/camera/CameraLookAt.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class VirtualCameraController : public engine::Component {
  public:
    ENGINE_COMPONENT(VirtualCameraController)

    static constexpr int startCameraIndex = 0;
    /// The only camera whose offsets and field of view the controller changes.
    static constexpr int gameCameraIndex = 1;
    static constexpr int endCameraIndex = 2;

    /// Crowd filling (0..1) to the blend factor between the Min and Max offsets; the output is not clamped.
    engine::AnimationCurve FillingCurve;
    /// Start, game and end camera, in that order.
    std::vector<engine::Ref<engine::VirtualCamera>> cameras;
    /// Built on creation, parallel to `cameras`; an entry without the component is empty.
    std::vector<engine::Ref<engine::CameraFollow>> camerasTransporter;
    std::vector<engine::Ref<engine::CameraLookAt>> camerasComposer;
    /// Offsets (world units) approached until the flight starts.
    engine::Vec3 StartCameraPos{0.0f};
    engine::Vec3 StartCameraLook{0.0f};
    /// Follow and look-at offsets at blend factor 0 and 1.
    engine::Vec3 MinCameraPos{0.0f};
    engine::Vec3 MaxCameraPos{0.0f};
    engine::Vec3 MinCameraLook{0.0f};
    engine::Vec3 MaxCameraLook{0.0f};
    /// Degrees: base field of view, boost after a multiplier gate, largest boost while moving vertically.
    float StartGameFov = 75.0f;
    float MultiplierDeltaFov = 10.0f;
    float HeightDeltaFov = 15.0f;
    /// Seconds over which the multiplier boost falls back to 0.
    float MultiplierFovChangingDuration = 2.0f;
    /// Degrees: base in use (StartGameFov from creation on) and the two current boosts.
    float gameFov = 75.0f;
    float multiplierDeltaFov = 0.0f;
    float heightDeltaFov = 0.0f;
    /// Per second: smoothing rate of the offsets; five times it for the field of view.
    float sensetivity = 5.0f;
    /// Look-at target after the flight started (between MinCameraLook and MaxCameraLook).
    engine::Vec3 bodyTargetPos{0.0f};
    /// Follow target after the flight started (between MinCameraPos and MaxCameraPos).
    engine::Vec3 lookTargetPos{0.0f};
    /// False until the first OnFlyStarted, then true for good.
    bool gameStarted = false;
    /// The SetFov routine started last.
    engine::RoutineHandle FovChangingRoutine;

    /// OnGameStarted: the game camera alone goes live.
    void GameStarted();
    /// OnFlyStarted (once per flying unit; only the first changes anything).
    void FlyStarted();
    /// OnFlyEnded: the end camera alone goes live.
    void FlyEnded();
    /// OnUnitFillingChanged: `filling` is unit count / maximum unit count.
    void FillingChanged(float filling);
    /// OnUnitVelovityChanged: `heighIndex` is the crowd root's vertical move in the frame / 5; >= 1 is the
    /// full boost.
    void HeighFovChange(float heighIndex);
    /// OnMultiplie: restarts the multiplier boost from where it is.
    void FovMultiplierChanging();
    /// Activates the object of cameras[index] and deactivates the others' (an index outside deactivates all).
    void SetActiveCamera(int index);

    /// Eases the game camera's offsets; ends for good at the first step the controller is disabled after
    /// the flight started.
    engine::Routine FillingChanging();
    /// Eases the game camera's field of view; ends for good at the first step the controller is disabled.
    engine::Routine FovChanging();
    /// Tweens multiplierDeltaFov to `deltaValue` (degrees) in 0.5 s, then lowers it linearly over
    /// `duration` seconds; the last value written is slightly above 0.
    engine::Routine SetFov(float deltaValue, float duration);

    /// False when the cameras given by the scene cannot drive a rig (see above).
    bool rigValid() const { return rigValid_; }

    void Reflect(engine::Fields& f) override;
    void Validate(engine::ValidationReport& report) const override;
    void Awake() override;
    void OnDestroy() override;

  private:
    bool CheckRig();
    /// The front flyer's height less the crowd root's (0 without one): how far the units trail a slide.
    float FlyersBelowRoot() const;
    float FrameTime() const;

    bool rigValid_ = false;
};

}  // namespace skycrowd
