/*
 * Paints a row of images from a count, using slots and sprite names bound through Reflect.
 */
#include "ui/StarsUI.h"

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/ui/Image.h"

namespace skycrowd {

void StarsUI::Reflect(engine::Fields& f) {
    f.Field("stars", stars);
    f.Field("starIcon", starIcon);
    f.Field("starBackgroundIcon", starBackgroundIcon);
}

void StarsUI::SetCount(int count) {
    // Both sides are compared as signed values, so count -1 lights no slot; an unsigned comparison
    // would light them all.
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (engine::Image* star = stars[i].get())
            star->sprite = std::int64_t(i) < std::int64_t(count) ? starIcon : starBackgroundIcon;
}

}  // namespace skycrowd
