/*
 * Frames the game camera during play by easing its look-at offset, follow offset and field of view
 * towards targets, and switches between the rig's cameras as the game starts and the flight ends.
 * Awake caches the camera parts, checks the rig, and only then subscribes the event handlers and
 * starts two routines. Most handlers just store a target or a flag; the routines read these each
 * frame and do the writing to the camera. The field of view is a base value plus two independent
 * offsets, one pulsed by multiplier events and one set from height.
 */
#include "camera/VirtualCameraController.h"

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "game/EventManager.h"
#include "game/Extensions.h"

namespace skycrowd {

void VirtualCameraController::Reflect(engine::Fields& f) {
    f.Field("FillingCurve", FillingCurve);
    f.Field("cameras", cameras);
    f.Field("StartCameraPos", StartCameraPos);
    f.Field("StartCameraLook", StartCameraLook);
    f.Field("MinCameraPos", MinCameraPos);
    f.Field("MaxCameraPos", MaxCameraPos);
    f.Field("MinCameraLook", MinCameraLook);
    f.Field("MaxCameraLook", MaxCameraLook);
    f.Field("StartGameFov", StartGameFov);
    f.Field("MultiplierDeltaFov", MultiplierDeltaFov);
    f.Field("HeightDeltaFov", HeightDeltaFov);
    f.Field("MultiplierFovChangingDuration", MultiplierFovChangingDuration);
    f.Field("sensetivity", sensetivity);
}

void VirtualCameraController::Awake() {
    // Read once here, so a later change of StartGameFov does not reach FovChanging.
    gameFov = StartGameFov;

    // Both lists stay parallel to cameras: an empty entry still adds a null, so gameCameraIndex
    // picks the same camera in all three.
    camerasComposer.clear();
    camerasTransporter.clear();
    for (const auto& camera : cameras) {
        engine::VirtualCamera* vcam = camera.get();
        camerasComposer.emplace_back(vcam ? vcam->GetLookAt() : nullptr);
        camerasTransporter.emplace_back(vcam ? vcam->GetFollow() : nullptr);
    }
    // A rig without a game camera to drive would fail in the routines' first step; refuse it whole instead.
    rigValid_ = CheckRig();
    // Leaving here means no handler is subscribed and neither routine starts, so the routines can
    // index the lists without repeating the check.
    if (!rigValid_) return;

    EventManager::OnGameStarted.Add(this, &VirtualCameraController::GameStarted);
    EventManager::OnUnitFillingChanged.Add(this, &VirtualCameraController::FillingChanged);
    EventManager::OnFlyStarted.Add(this, &VirtualCameraController::FlyStarted);
    EventManager::OnFlyEnded.Add(this, &VirtualCameraController::FlyEnded);

    StartRoutine(FillingChanging());
    StartRoutine(FovChanging());

    EventManager::OnMultiplie.Add(this, &VirtualCameraController::FovMultiplierChanging);
    EventManager::OnUnitVelovityChanged.Add(this, &VirtualCameraController::HeighFovChange);
}

// Mirrors the subscriptions in Awake. The handlers are bound to this object, so an event added
// there needs its removal here, or it could call into a destroyed controller.
void VirtualCameraController::OnDestroy() {
    EventManager::OnGameStarted.Remove(this, &VirtualCameraController::GameStarted);
    EventManager::OnUnitFillingChanged.Remove(this, &VirtualCameraController::FillingChanged);
    EventManager::OnFlyStarted.Remove(this, &VirtualCameraController::FlyStarted);
    EventManager::OnFlyEnded.Remove(this, &VirtualCameraController::FlyEnded);
    EventManager::OnMultiplie.Remove(this, &VirtualCameraController::FovMultiplierChanging);
    EventManager::OnUnitVelovityChanged.Remove(this, &VirtualCameraController::HeighFovChange);
}

bool VirtualCameraController::CheckRig() {
    const std::string who = "VirtualCameraController on '" + gameObject().name() + "': ";
    // Must come first: the next test indexes the lists at gameCameraIndex.
    if (cameras.size() < 2) {
        engine::Log::Error(who + "needs at least 2 cameras (start, game, end), has " +
                           std::to_string(cameras.size()) + "; the rig is left alone");
        return false;
    }
    if (!cameras[gameCameraIndex] || !camerasTransporter[gameCameraIndex] ||
        !camerasComposer[gameCameraIndex]) {
        engine::Log::Error(who +
                           "cameras[1] must be a VirtualCamera with a CameraFollow and a CameraLookAt; "
                           "the rig is left alone");
        return false;
    }
    return true;
}

// Signed world-space height of the front flyer relative to the crowd's root, negative when the
// flyer is lower. With the flyer at y 3 and the root at y 5 it gives -2, which lowers both offset
// targets by 2. Without a crowd or a front flyer it is 0 and the targets stay unshifted.
float VirtualCameraController::FlyersBelowRoot() const {
    const CrowdHart* crowd = CrowdHart::Instance();
    const Stickman* front = crowd ? crowd->FirstZStickman() : nullptr;
    if (!front) return 0.0f;
    return front->transform().position().y - crowd->transform().position().y;
}

float VirtualCameraController::FrameTime() const {
    return world().deltaTime();
}

engine::Routine VirtualCameraController::FillingChanging() {
    const engine::Ref<engine::CameraFollow> follow = camerasTransporter[gameCameraIndex];
    const engine::Ref<engine::CameraLookAt> lookAt = camerasComposer[gameCameraIndex];
    // The names run crosswise: bodyTargetPos drives the look-at offset and lookTargetPos the
    // follow offset, here and in FillingChanged. Seeding them from the camera's own offsets gives
    // the flight loop a target even if no filling event has arrived.
    bodyTargetPos = lookAt->trackedObjectOffset;
    lookTargetPos = follow->followOffset;

    // Before the flight the controller's enabled flag is not consulted.
    while (!gameStarted) {
        // Fraction of the remaining distance closed this frame: a 0.02 s frame with sensetivity 3
        // gives 0.06. The clamp keeps a long frame from overshooting the target.
        const float k = engine::Clamp01(FrameTime() * sensetivity);
        if (engine::CameraLookAt* l = lookAt.get())
            l->trackedObjectOffset += (StartCameraLook - l->trackedObjectOffset) * k;
        if (engine::CameraFollow* fo = follow.get())
            fo->followOffset += (StartCameraPos - fo->followOffset) * k;
        co_await engine::NextFrame();
    }
    // Disabling the controller ends this routine rather than pausing it, since only Awake starts
    // it.
    while (enabled()) {
        const float k = engine::Clamp01(FrameTime() * sensetivity);
        // The camera keeps to the flyers' height, not the crowd's root: a slide moves the root at once and
        // the units a moment later, and framed on the root they left the screen at the band's edges.
        const engine::Vec3 lag(0.0f, FlyersBelowRoot(), 0.0f);
        if (engine::CameraLookAt* l = lookAt.get())
            l->trackedObjectOffset += (bodyTargetPos + lag - l->trackedObjectOffset) * k;
        if (engine::CameraFollow* fo = follow.get())
            fo->followOffset += (lookTargetPos + lag - fo->followOffset) * k;
        co_await engine::NextFrame();
    }
}

engine::Routine VirtualCameraController::FovChanging() {
    const engine::Ref<engine::VirtualCamera> camera = cameras[gameCameraIndex];
    while (enabled()) {
        if (engine::VirtualCamera* c = camera.get()) {
            // The offsets are summed afresh each frame, so a multiplier pulse and a height change
            // can overlap without overwriting each other.
            const float target = gameFov + multiplierDeltaFov + heightDeltaFov;
            c->fieldOfView += (target - c->fieldOfView) * engine::Clamp01(FrameTime() * sensetivity * 5.0f);
        }
        co_await engine::NextFrame();
    }
}

void VirtualCameraController::FovMultiplierChanging() {
    // The stopped routine's tween, if still running, is left to finish.
    if (FovChangingRoutine) StopRoutine(FovChangingRoutine);
    // The handle is kept so that the next multiplier event can stop this pulse before starting its
    // own.
    FovChangingRoutine = StartRoutine(SetFov(MultiplierDeltaFov, MultiplierFovChangingDuration));
}

// Raises multiplierDeltaFov to deltaValue over half a second, then fades it linearly towards 0
// over `duration` seconds. FovChanging smooths the result again on its way to the camera.
engine::Routine VirtualCameraController::SetFov(float deltaValue, float duration) {
    // The controller is the tween's target, so the tween dies with it rather than write through `this`.
    engine::Tween rise = engine::Tweens::To([this] { return multiplierDeltaFov; },
                                            [this](float v) { multiplierDeltaFov = v; }, deltaValue, 0.5f)
                             .SetTarget(this);
    co_await engine::Tweens::WaitForCompletion(rise);

    float t = 0.0f;
    while (t < duration) {
        // With deltaValue 10 and duration 2, t = 0.5 gives 7.5. The first pass has t = 0 and so
        // holds the full value.
        multiplierDeltaFov = deltaValue + (0.0f - deltaValue) * engine::Clamp01(t / duration);
        co_await engine::NextFrame();
        t += FrameTime();
    }
}

// Blends between the Min and Max framing by the curve's value, which is not clamped here, so a
// curve outside 0..1 extrapolates. With c = 0.25, a Min of 4 and a Max of 12 give 6. The result
// shows only once the flight loop runs.
void VirtualCameraController::FillingChanged(float filling) {
    const float c = FillingCurve.Evaluate(filling);
    bodyTargetPos = MinCameraLook + (MaxCameraLook - MinCameraLook) * c;
    lookTargetPos = MinCameraPos + (MaxCameraPos - MinCameraPos) * c;
}

void VirtualCameraController::HeighFovChange(float heighIndex) {
    // An index of 0.5 gives half of HeightDeltaFov; below 0 gives none, above 1 the full amount.
    heightDeltaFov = 0.0f + (HeightDeltaFov - 0.0f) * engine::Clamp01(heighIndex);
}

void VirtualCameraController::SetActiveCamera(int index) {
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        engine::VirtualCamera* camera = cameras[i].get();
        if (!camera) continue;
        if (int(i) == index)
            Extensions::SetActive(*camera);
        else
            Extensions::SetInactive(*camera);
    }
}

void VirtualCameraController::GameStarted() {
    SetActiveCamera(gameCameraIndex);
}

void VirtualCameraController::FlyStarted() {
    // FillingChanging polls this flag and moves from the start framing to the flight framing at
    // its next check.
    gameStarted = true;
}

void VirtualCameraController::FlyEnded() {
    // The routines are not stopped here and go on driving the game camera.
    SetActiveCamera(endCameraIndex);
}

// Goes further than CheckRig: it examines each camera, not just the game camera, and carries on
// after a fault so that one pass reports them all.
void VirtualCameraController::Validate(engine::ValidationReport& r) const {
    if (cameras.size() < 2)
        r.Fault(*this, "cameras",
                "needs at least 2 cameras (start, game, end), has " + std::to_string(cameras.size()));
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const std::string field = "cameras[" + std::to_string(i) + "]";
        const engine::VirtualCamera* vcam = cameras[i].get();
        if (!vcam) {
            r.Fault(*this, field, "no camera");
            continue;
        }
        // The rig drives the offsets of these two parts; a camera without them cannot be framed.
        const bool follow = vcam->GetFollow() != nullptr;
        const bool lookAt = vcam->GetLookAt() != nullptr;
        if (!follow || !lookAt)
            r.Fault(*this, field,
                    "camera '" + vcam->gameObject().name() + "' has no " +
                        (!follow && !lookAt ? "CameraFollow and no CameraLookAt"
                         : !follow          ? "CameraFollow"
                                            : "CameraLookAt"));
    }
}

}  // namespace skycrowd
