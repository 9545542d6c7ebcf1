/*
 * Binds the authored colour, mesh name and visibility to named fields.
 */
#include "engine/anim/Renderer.h"

#include "engine/content/Fields.h"

namespace engine {

void Renderer::Reflect(Fields& f) {
    f.Field("color", color);
    f.Field("mesh", mesh);
    f.Field("visible", visible);
}

}  // namespace engine
