#pragma once
// SlideController: while it has control, the vertical drag distance becomes vertical movement of the crowd
// root in the next frame (Mover::DeltaDirection.y). Control comes with every take-off
// (EventManager::OnFlyStarted) and goes at the lose-control trigger (EventManager::OnControlLosed) and,
// through the mover, during fights.
#include "crowd/Controller.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace skycrowd {

class InputSystem;

class SlideController : public Controller {
  public:
    ENGINE_COMPONENT(SlideController)

    /// Scene: vertical root movement per pixel of vertical drag, in units/s for one frame at 60 fps (a pixel
    /// moves the root sensetivity / 60 units at any frame rate).
    float sensetivity = 1.0f;

    void ControlGetted();
    void ControlLosed();
    /// `delta`: screen pixels since the last drag event; the horizontal part is ignored.
    void Drag(engine::Vec2 delta);

    void Reflect(engine::Fields& fields) override;
    /// Subscribes Drag to InputSystem::Instance() (when there is one) and the two control events.
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Ref<InputSystem> input_;  // whose OnDragAction was subscribed
    bool subscribed_ = false;
};

}  // namespace skycrowd
