/*
 * Sends a progress value to the image's fill and to a formatted label, each of which is skipped
 * when unbound.
 */
#include "ui/ProgressBar.h"

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace skycrowd {

void ProgressBar::Reflect(engine::Fields& f) {
    f.Field("bar", bar);
    f.Field("text", text);
    f.Field("format", format);
}

void ProgressBar::SetProgress(float progress) {
    if (engine::Image* b = bar.get()) b->fillAmount = progress;
    // A progress of 0.25 fills a quarter of the bar and hands 25.0 to the format.
    if (engine::Text* t = text.get()) t->SetText(engine::Format(format, progress * 100.0f));
}

void ProgressBar::SetProgress(int current, int count) {
    // Both integers are converted before dividing, so 3 of 4 gives 0.75 where integer division
    // would give 0.
    if (engine::Image* b = bar.get()) b->fillAmount = float(current) / float(count);
    if (engine::Text* t = text.get()) t->SetText(engine::Format(format, current, count));
}

void ProgressBar::Reset() {
    SetProgress(0.0f);
}

}  // namespace skycrowd
