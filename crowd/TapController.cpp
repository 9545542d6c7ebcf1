/*
 * Each update overwrites the mover's vertical direction from the pointer's current state; without
 * control or a mover, it leaves that value untouched.
 */
#include "crowd/TapController.h"

#include "crowd/Mover.h"
#include "engine/content/Fields.h"
#include "engine/input/Pointer.h"

namespace skycrowd {

void TapController::Reflect(engine::Fields& fields) {
    Controller::Reflect(fields);
    fields.Field("MaxYSpeed", MaxYSpeed);
}

void TapController::Update() {
    if (!canControl || !CustomMover) return;
    CustomMover->Direction.y = engine::Pointer::Held() ? MaxYSpeed : -MaxYSpeed;
}

}  // namespace skycrowd
