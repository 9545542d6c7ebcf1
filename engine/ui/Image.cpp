/*
 * Exposes an image's sprite, colour, fill and raycast flag as named fields.
 */
#include "engine/ui/Image.h"

#include "engine/content/Fields.h"

namespace engine {

void Image::Reflect(Fields& f) {
    f.Field("sprite", sprite);
    f.Field("color", color_);
    f.Field("fillAmount", fillAmount);
    f.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
