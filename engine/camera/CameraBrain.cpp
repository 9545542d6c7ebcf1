#include "engine/camera/CameraBrain.h"

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

void CameraBrain::Reflect(Fields& f) {
    f.Field("blendTime", blendTime);
}

CameraPose CameraBrain::CurrentPose() const {
    CameraPose pose{transform().position(), transform().rotation(), 60.0f};
    if (const Camera* camera = gameObject().GetComponent<Camera>()) pose.fieldOfView = camera->fieldOfView;
    return pose;
}

void CameraBrain::Apply(const CameraPose& pose) {
    transform().SetPositionAndRotation(pose.position, pose.rotation);
    if (Camera* camera = gameObject().GetComponent<Camera>()) camera->fieldOfView = pose.fieldOfView;
}

void CameraBrain::LateUpdate() {
    VirtualCamera* next = VirtualCamera::Live(world());
    if (!next) {
        live_.reset();
        blending_ = false;
        return;
    }
    if (next != live_.get()) {
        live_ = next;
        blending_ = hadLive_ && blendTime > 0.0f;
        hadLive_ = true;
        blendFrom_ = CurrentPose();
        blendElapsed_ = 0.0f;
    }
    // The live camera may not have had its own LateUpdate yet in this frame.
    next->UpdatePose();
    const CameraPose to = next->pose();
    if (!blending_) {
        Apply(to);
        return;
    }
    // The frame of the change counts, so a blend of n frames' time ends on the n-th frame.
    blendElapsed_ += world().deltaTime();
    const float t = Clamp01(blendElapsed_ / blendTime);
    const float eased = t * t * (3.0f - 2.0f * t);
    if (t >= 1.0f) blending_ = false;
    Apply({Lerp(blendFrom_.position, to.position, eased), glm::slerp(blendFrom_.rotation, to.rotation, eased),
           Lerp(blendFrom_.fieldOfView, to.fieldOfView, eased)});
}

}  // namespace engine
