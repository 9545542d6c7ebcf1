/*
 * Converts between screen pixels and world points, builds the view and projection matrices, and
 * finds the current world's main camera. HalfExtent gives the view's size at a depth; both point
 * conversions and the orthographic projection rest on it, so they agree on the framing. OnEnable
 * and OnDisable maintain a process-wide list, which main() scans in enabling order.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/Fields.h"
#include "engine/input/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Enabled cameras of every world: main() runs every frame and per pointer event, and scanning a short
// list beats walking every scene object for a tag.
std::vector<Ref<Camera>>& EnabledCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}

// Does nothing when the camera is not listed, so OnDisable and OnDestroy may both call it.
void Forget(Camera* camera) {
    std::erase(EnabledCameras(), Ref<Camera>(camera));
}

}  // namespace

float Camera::aspect() const {
    if (aspectOverride_ > 0.0f) return aspectOverride_;
    return float(Screen::width()) / float(Screen::height());
}

void Camera::SetAspect(float widthOverHeight) {
    // Zero, negative and NaN values all store 0, the same as ResetAspect.
    aspectOverride_ = widthOverHeight > 0.0f ? widthOverHeight : 0.0f;
}
void Camera::ResetAspect() {
    aspectOverride_ = 0.0f;
}

int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}

// Perspective example: a 60 degree field of view at depth 10 gives a half height of 10 * tan(30°),
// about 5.77. Orthographic ignores depth.
Vec2 Camera::HalfExtent(float depth) const {
    const float halfHeight =
        orthographic ? orthographicSize : depth * std::tan(fieldOfView * kDeg2Rad * 0.5f);
    return {halfHeight * aspect(), halfHeight};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    // Maps pixels to [-1, 1] across the screen: on an 800 pixel wide screen, x = 600 gives 0.5.
    const Vec2 ndc(2.0f * screen.x / float(pixelWidth()) - 1.0f,
                   2.0f * screen.y / float(pixelHeight()) - 1.0f);
    const Vec2 half = HalfExtent(screen.z);
    const Vec3 local(ndc.x * half.x, ndc.y * half.y, screen.z);
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    // A point in the camera's own plane has no perspective projection; nudge it off rather than divide by 0.
    float depth = local.z;
    // The nudge keeps the sign of depth and affects only x and y; the returned z is the unchanged
    // local.z. Behind a perspective camera the half extents turn negative, so x and y come out
    // mirrored: check z first.
    if (!orthographic && std::abs(depth) < 1e-6f) depth = depth < 0.0f ? -1e-6f : 1e-6f;
    const Vec2 half = HalfExtent(depth);
    const Vec2 ndc(local.x / half.x, local.y / half.y);
    return {(ndc.x + 1.0f) * 0.5f * float(pixelWidth()), (ndc.y + 1.0f) * 0.5f * float(pixelHeight()),
            local.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    Ray ray;
    ray.origin = ScreenToWorldPoint(Vec3(screen, nearClipPlane));
    ray.direction =
        orthographic ? transform().forward() : glm::normalize(ray.origin - transform().position());
    return ray;
}

Mat4 Camera::viewMatrix() const {
    const Mat4 worldToLocal = glm::mat4_cast(glm::inverse(transform().rotation())) *
                              glm::translate(Mat4(1.0f), -transform().position());
    // Flips z after the move into camera space: a point 5 units in front ends at z = -5, where the
    // glm projections expect it.
    return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * worldToLocal;
}

Mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        const Vec2 half = HalfExtent(0.0f);
        return glm::ortho(-half.x, half.x, -half.y, half.y, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

Camera* Camera::main() {
    World* world = World::Current();
    if (!world) return nullptr;
    for (const Ref<Camera>& ref : EnabledCameras()) {
        Camera* c = ref.get();
        // The list spans all worlds, so each entry's world is checked too.
        if (c && &c->world() == world && c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera"))
            return c;
    }
    return nullptr;
}

void Camera::Reflect(Fields& f) {
    f.Field("fieldOfView", fieldOfView);
    f.Field("orthographic", orthographic);
    f.Field("orthographicSize", orthographicSize);
    f.Field("nearClipPlane", nearClipPlane);
    f.Field("farClipPlane", farClipPlane);
}

void Camera::OnEnable() {
    auto& cameras = EnabledCameras();
    // A camera is listed once; disabling and enabling it again moves it to the end.
    if (std::find(cameras.begin(), cameras.end(), Ref<Camera>(this)) == cameras.end())
        cameras.push_back(this);
}

void Camera::OnDisable() {
    Forget(this);
}
void Camera::OnDestroy() {
    Forget(this);
}

}  // namespace engine
