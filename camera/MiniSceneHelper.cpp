/*
 * Switches its object on and off and hangs the main camera under an anchor, after which the
 * camera's local pose is its offset from that anchor. Both ways of moving bring this offset to
 * zero: SetCamera does it at once, SetCameraCor over several frames. An anchor that moves during a
 * glide therefore carries the camera along, and the glide still ends on it.
 */
#include "camera/MiniSceneHelper.h"

#include <string>

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "game/Extensions.h"

namespace skycrowd {

void MiniSceneHelper::Reflect(engine::Fields& f) {
    f.Field("CameraPositions", CameraPositions);
}

void MiniSceneHelper::Start() {
    Extensions::SetInactive(*this);
}

void MiniSceneHelper::StartScene() {
    Extensions::SetActive(*this);
}

void MiniSceneHelper::StopScene() {
    Extensions::SetInactive(*this);
}

void MiniSceneHelper::SetCamera(int position, float time, std::function<void()> callback) {
    const std::string who = "MiniSceneHelper on '" + gameObject().name() + "': ";
    // The range tests have to come before the indexing in the last test, which relies on
    // short-circuit evaluation.
    if (position < 0 || std::size_t(position) >= CameraPositions.size() || !CameraPositions[position]) {
        engine::Log::Error(who + "no camera anchor at position " + std::to_string(position) + " (" +
                           std::to_string(CameraPositions.size()) + " given)");
        return;
    }
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        engine::Log::Error(who + "no main camera to move");
        return;
    }
    engine::GameObject* anchor = CameraPositions[position].get();
    // Has to precede the glide: SetCameraCor reads its start pose as local values, which must
    // already be relative to the anchor.
    camera->transform().SetParent(&anchor->transform(), true);
    if (time > 0.0f) {
        StartRoutine(SetCameraCor(anchor, time, std::move(callback)));
        return;
    }
    camera->transform().SetLocalPosition(engine::Vec3(0.0f));
    camera->transform().SetLocalRotation(engine::kIdentity);
    if (callback) callback();
}

engine::Routine MiniSceneHelper::SetCameraCor(engine::Ref<engine::GameObject> tr, float time,
                                              std::function<void()> callback) {
    // Looked up once, so the glide stays with this camera even if another becomes the main one.
    // With none, it ends without the callback.
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    if (!camera) co_return;
    const engine::Vec3 startPosition = camera->transform().localPosition();
    const engine::Quat startRotation = camera->transform().localRotation();
    const engine::Vec3 endPosition(0.0f);
    const engine::Quat endRotation = engine::kIdentity;

    float t = 0.0f;
    while (t < 1.0f) {
        // The camera may be destroyed mid-glide (a scene unload); the glide then just runs out.
        if (engine::Camera* c = camera.get()) {
            c->transform().SetLocalPosition(engine::Lerp(startPosition, endPosition, engine::Clamp01(t)));
            c->transform().SetLocalRotation(engine::Nlerp(startRotation, endRotation, t));
        }
        co_await engine::NextFrame();
        // Progress is a fraction of `time`, which must be above 0 as SetCamera ensures. With time
        // 1 and frames of 0.25 s, poses are written at 0, 0.25, 0.5 and 0.75, then t reaches 1 and
        // the loop ends.
        t += world().deltaTime() / time;
    }
    // The loop stops before it would write t = 1, so the exact end pose is set here.
    if (engine::Camera* c = camera.get()) {
        c->transform().SetLocalPosition(endPosition);
        c->transform().SetLocalRotation(endRotation);
    }
    if (callback) callback();
}

}  // namespace skycrowd
