/*
 * Passes the follow target and offset to Fields by name.
 */
#include "engine/camera/CameraFollow.h"

#include "engine/content/Fields.h"

namespace engine {

void CameraFollow::Reflect(Fields& f) {
    f.Field("target", target);
    f.Field("followOffset", followOffset);
}

}  // namespace engine
