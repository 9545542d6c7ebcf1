/*
 * Computes virtual camera poses and picks the one to show. Enabling a camera stamps it with the
 * frame and a running number and lists it; Live ranks the listed cameras of one world by those
 * stamps and priority. The pose is kept in the object's own transform, which UpdatePose writes and
 * pose() reads.
 */
#include "engine/camera/VirtualCamera.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/camera/CameraFollow.h"
#include "engine/camera/CameraLookAt.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

std::vector<Ref<VirtualCamera>>& LiveCameras() {
    static std::vector<Ref<VirtualCamera>> cameras;
    return cameras;
}

// Shared by all worlds and raised on every enable, so no two activations tie.
std::uint64_t g_activations = 0;

void Forget(VirtualCamera* camera) {
    std::erase(LiveCameras(), Ref<VirtualCamera>(camera));
}

}  // namespace

CameraFollow* VirtualCamera::GetFollow() const {
    return gameObject().GetComponent<CameraFollow>();
}
CameraLookAt* VirtualCamera::GetLookAt() const {
    return gameObject().GetComponent<CameraLookAt>();
}

void VirtualCamera::UpdatePose() {
    Transform& t = transform();
    Vec3 position = t.position();
    if (CameraFollow* follow = GetFollow(); follow && follow->target)
        position = follow->target->transform().position() + follow->followOffset;
    Quat rotation = t.rotation();
    if (CameraLookAt* lookAt = GetLookAt(); lookAt && lookAt->target) {
        // Aims from the new position, so the follow step has to come first.
        const Vec3 aim = lookAt->target->transform().position() + lookAt->trackedObjectOffset;
        // Aiming at its own position leaves no direction to take: keep the rotation it had.
        if (glm::length(aim - position) > 1e-5f) rotation = LookRotation(aim - position);
    }
    t.SetPositionAndRotation(position, rotation);
}

CameraPose VirtualCamera::pose() const {
    return {transform().position(), transform().rotation(), fieldOfView};
}

VirtualCamera* VirtualCamera::Live(const World& world) {
    VirtualCamera* best = nullptr;
    auto rank = [](const VirtualCamera* c) {
        // Compared left to right: priority 10 enabled in frame 7 beats priority 50 enabled in
        // frame 3.
        return std::make_tuple(c->activationFrame_, c->priority, c->activationOrder_);
    };
    for (const Ref<VirtualCamera>& ref : LiveCameras()) {
        VirtualCamera* c = ref.get();
        if (!c || &c->world() != &world || !c->isActiveAndEnabled()) continue;
        if (!best || rank(c) > rank(best)) best = c;
    }
    return best;
}

void VirtualCamera::Reflect(Fields& f) {
    f.Field("fieldOfView", fieldOfView);
    f.Field("priority", priority);
}

void VirtualCamera::OnEnable() {
    // Stamped on every enable, so switching a camera off and on brings it ahead of those enabled
    // in earlier frames.
    activationFrame_ = world().frameCount();
    activationOrder_ = ++g_activations;
    auto& cameras = LiveCameras();
    // Drops references whose camera is gone before adding this one.
    std::erase_if(cameras, [](const Ref<VirtualCamera>& r) { return !r; });
    if (std::find(cameras.begin(), cameras.end(), Ref<VirtualCamera>(this)) == cameras.end())
        cameras.push_back(this);
}

void VirtualCamera::OnDisable() {
    Forget(this);
}
void VirtualCamera::OnDestroy() {
    Forget(this);
}
void VirtualCamera::LateUpdate() {
    UpdatePose();
}

}  // namespace engine
