/*
 * Exposes one progress bar reference to the scene under the field name ProgressBar.
 */
#include "ui/StageDemoForm.h"

#include "engine/content/Fields.h"
#include "ui/ProgressBar.h"

namespace skycrowd {

void StageDemoForm::Reflect(engine::Fields& f) {
    f.Field("ProgressBar", ProgressBar);
}

}  // namespace skycrowd
