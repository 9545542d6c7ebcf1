/*
 * Leaves the timing to the world's delayed Destroy; disabling the component cancels nothing here.
 */
#include "ui/AutoDestroy.h"

#include "engine/content/Fields.h"
#include "engine/scene/World.h"

namespace skycrowd {

void AutoDestroy::Reflect(engine::Fields& f) {
    f.Field("sec", sec);
}

void AutoDestroy::OnEnable() {
    world().Destroy(&gameObject(), sec);
}

}  // namespace skycrowd
