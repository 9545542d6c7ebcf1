/*
 * Binds the marker's display values to scene fields and empties the marker of children on every
 * update.
 */
#include "ui/Spliter.h"

#include "engine/content/Fields.h"
#include "engine/scene/Transform.h"

namespace skycrowd {

void Spliter::Reflect(engine::Fields& f) {
    f.Field("textColor", textColor);
    f.Field("backgroundColor", backgroundColor);
    // Scene text is matched to the anchor by these names, so they must keep their spelling.
    f.Enum("textAlignment", textAlignment,
           {{"UpperLeft", TextAnchor::UpperLeft},
            {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},
            {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter},
            {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},
            {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}});
    f.Field("extend", extend);
}

void Spliter::Update() {
    // Checking every frame also frees children attached later; the count test skips the detach
    // call when there are none.
    if (transform().childCount() > 0) transform().DetachChildren();
}

}  // namespace skycrowd
