/*
 * Exposes a label's text, colour, font size and alignment as named fields.
 */
#include "engine/ui/Text.h"

#include "engine/content/Fields.h"

namespace engine {

void Text::Reflect(Fields& f) {
    f.Field("text", text_);
    f.Field("color", color_);
    f.Field("fontSize", fontSize);
    // Pairs each enumerator with the name used for it in the fields; a value added to
    // TextAlignment needs its own pair here.
    f.Enum("alignment", alignment,
           {{"UpperLeft", TextAlignment::UpperLeft},
            {"UpperCenter", TextAlignment::UpperCenter},
            {"UpperRight", TextAlignment::UpperRight},
            {"MiddleLeft", TextAlignment::MiddleLeft},
            {"MiddleCenter", TextAlignment::MiddleCenter},
            {"MiddleRight", TextAlignment::MiddleRight},
            {"LowerLeft", TextAlignment::LowerLeft},
            {"LowerCenter", TextAlignment::LowerCenter},
            {"LowerRight", TextAlignment::LowerRight}});
}

}  // namespace engine
