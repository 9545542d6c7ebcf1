/*
 * Holds a board unit's merge level and exposes it, with its crowd unit, as fields.
 */
#include "merge/StickmanMergeController.h"

#include "crowd/Stickman.h"
#include "engine/content/Fields.h"

namespace skycrowd {

void StickmanMergeController::Upgrade() {
    ++Index;
}

void StickmanMergeController::Reflect(engine::Fields& f) {
    f.Field("Index", Index);
    f.Field("stickman", stickman);
}

}  // namespace skycrowd
