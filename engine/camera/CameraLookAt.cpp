/*
 * Passes the aim target and offset to Fields by name.
 */
#include "engine/camera/CameraLookAt.h"

#include "engine/content/Fields.h"

namespace engine {

void CameraLookAt::Reflect(Fields& f) {
    f.Field("target", target);
    f.Field("trackedObjectOffset", trackedObjectOffset);
}

}  // namespace engine
