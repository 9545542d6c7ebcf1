/*
 * Sorts pointer input into touch, release, drag and swipe callbacks for whoever subscribes. Awake
 * must run before events can arrive, because it registers the listener; press and release each
 * store a point, and the release compares the two.
 */
#include "crowd/InputSystem.h"

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/input/PointerSystem.h"

namespace skycrowd {

namespace {
engine::Ref<InputSystem> instance;
}

InputSystem* InputSystem::Instance() {
    return instance.get();
}

void InputSystem::Awake() {
    // The first object to wake keeps the slot; a later one still listens and raises its own
    // callbacks.
    if (!instance) instance = this;
    engine::PointerSystem::Of(world()).AddScreenListener(this);
}

void InputSystem::Start() {
    mainCamera_ = engine::Camera::main();
}

void InputSystem::OnDestroy() {
    engine::PointerSystem::Of(world()).RemoveScreenListener(this);
    // The check stops a second object's destruction from clearing the first one's slot.
    if (instance.get() == this) instance.reset();
}

void InputSystem::OnPointerDown(const engine::PointerEvent& event) {
    OnTouch.Raise();
    startPoint_ = PointOf(event.position);
}

void InputSystem::OnPointerUp(const engine::PointerEvent& event) {
    OnRelease.Raise();
    endPoint_ = PointOf(event.position);
    // Must follow the endPoint_ assignment, or the swipe would be measured to the previous
    // release.
    CheckSwipe();
}

void InputSystem::OnDrag(const engine::PointerEvent& event) {
    OnDragAction.Raise(event.delta);
}

engine::Vec3 InputSystem::PointOf(engine::Vec2 screen) const {
    // A press before the first frame (or a scene without a camera) still classifies by screen pixels.
    const engine::Camera* camera = mainCamera_ ? mainCamera_.get() : engine::Camera::main();
    if (!camera) return {screen, 0.0f};
    return camera->ScreenToWorldPoint({screen, camera->nearClipPlane});
}

void InputSystem::CheckSwipe() {
    const float dx = endPoint_.x - startPoint_.x;
    const float dy = endPoint_.y - startPoint_.y;
    // The longer axis wins: dx = 3, dy = -1 gives Right. Equal lengths, such as a tap with 0 and
    // 0, raise nothing.
    if (std::abs(dx) > std::abs(dy)) {
        if (dx > 0)
            OnSwipe.Raise(SwipeDirection::Right);
        else if (dx < 0)
            OnSwipe.Raise(SwipeDirection::Left);
    } else if (std::abs(dx) < std::abs(dy)) {
        if (dy > 0)
            OnSwipe.Raise(SwipeDirection::Up);
        else if (dy < 0)
            OnSwipe.Raise(SwipeDirection::Down);
    }
}

}  // namespace skycrowd
