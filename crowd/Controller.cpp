/*
 * Exposes the steered mover to scene content and falls back to a lookup on creation.
 */
#include "crowd/Controller.h"

#include "crowd/Mover.h"
#include "engine/content/Fields.h"

namespace skycrowd {

void Controller::Reflect(engine::Fields& fields) {
    fields.Field("CustomMover", CustomMover);
}

void Controller::Awake() {
    if (!CustomMover) CustomMover = gameObject().GetComponent<Mover>();
}

}  // namespace skycrowd
