/*
 * Passes vertical drags on to the crowd root's mover while canControl is set, a flag that the
 * flight and lose-control events switch.
 */
#include "crowd/SlideController.h"

#include "crowd/InputSystem.h"
#include "crowd/Mover.h"
#include "engine/content/Fields.h"
#include "game/EventManager.h"

namespace skycrowd {

void SlideController::ControlGetted() {
    canControl = true;
}

void SlideController::ControlLosed() {
    canControl = false;
}

// Adds to the mover's input because several drags can arrive before its next Update: 4 and 8
// pixels at sensetivity 1 make 12, which is 0.2 units.
void SlideController::Drag(engine::Vec2 delta) {
    // Summed by the mover into one frame's movement: n pixels move the root n · sensetivity / 60 units.
    if (canControl && CustomMover) CustomMover->DeltaDirection.y += delta.y * sensetivity;
}

void SlideController::Reflect(engine::Fields& fields) {
    Controller::Reflect(fields);
    fields.Field("sensetivity", sensetivity);
}

void SlideController::Start() {
    if (InputSystem* input = InputSystem::Instance()) {
        // Kept so that OnDestroy unsubscribes from this same object, whatever Instance() returns
        // by then.
        input_ = input;
        input->OnDragAction.Add(this, &SlideController::Drag);
    }
    EventManager::OnFlyStarted.Add(this, &SlideController::ControlGetted);
    EventManager::OnControlLosed.Add(this, &SlideController::ControlLosed);
    subscribed_ = true;
}

void SlideController::OnDestroy() {
    if (!subscribed_) return;
    if (InputSystem* input = input_.get()) input->OnDragAction.Remove(this, &SlideController::Drag);
    EventManager::OnFlyStarted.Remove(this, &SlideController::ControlGetted);
    EventManager::OnControlLosed.Remove(this, &SlideController::ControlLosed);
    subscribed_ = false;
}

}  // namespace skycrowd
