#pragma once
// InputSystem: turns the screen-area pointer events (presses that no UI control took) into four events.
//   down: OnTouch, then the start point is recorded
//   up:   OnRelease, the end point is recorded, then at most one OnSwipe
//   drag: OnDragAction with the pointer's movement since the last drag event, screen pixels
// Points are world points of the main camera at its near plane (screen pixels when there is no camera).
// All events are raised in the input phase of the frame.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

namespace skycrowd {

class InputSystem : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IDragHandler {
  public:
    ENGINE_COMPONENT(InputSystem)

    enum class SwipeDirection { Up = 0, Down = 1, Right = 2, Left = 3 };

    /// The first InputSystem created; null once it is gone.
    static InputSystem* Instance();

    engine::Callback<> OnTouch;
    engine::Callback<> OnRelease;
    /// Once per release whose start and end points differ more along one axis than the other.
    engine::Callback<SwipeDirection> OnSwipe;
    engine::Callback<engine::Vec2> OnDragAction;

    /// World points where the last press started and ended.
    engine::Vec3 startPoint() const { return startPoint_; }
    engine::Vec3 endPoint() const { return endPoint_; }

    /// Registers with the world's PointerSystem as a screen-area listener.
    void Awake() override;
    /// Remembers the main camera.
    void Start() override;
    void OnDestroy() override;

    void OnPointerDown(const engine::PointerEvent& event) override;
    void OnPointerUp(const engine::PointerEvent& event) override;
    void OnDrag(const engine::PointerEvent& event) override;

  private:
    engine::Vec3 PointOf(engine::Vec2 screen) const;
    void CheckSwipe();

    engine::Ref<engine::Camera> mainCamera_;
    engine::Vec3 startPoint_{0.0f};
    engine::Vec3 endPoint_{0.0f};
};

}  // namespace skycrowd
