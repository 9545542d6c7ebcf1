/*
 * Binds a panel, its label and a display time to named scene fields, nothing more.
 */
#include "ui/StartForm.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace skycrowd {

void StartForm::Reflect(engine::Fields& f) {
    f.Field("levelPanel", levelPanel);
    f.Field("levelText", levelText);
    f.Field("textShowTime", textShowTime);
}

}  // namespace skycrowd
