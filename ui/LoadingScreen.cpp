/*
 * Rebuilds the whole label text from the game clock on every update and keeps no counter, so the
 * dots depend on time alone.
 */
#include "ui/LoadingScreen.h"

#include <cmath>

#include "engine/content/Fields.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace skycrowd {

void LoadingScreen::Reflect(engine::Fields& f) {
    f.Field("loadingTMP", loadingTMP);
    f.Field("loadingText", loadingText);
    f.Field("dotsSpeed", dotsSpeed);
}

void LoadingScreen::Update() {
    engine::Text* label = loadingTMP.get();
    if (!label) return;
    const double steps = engine::Time::time() * double(dotsSpeed);
    // At dotsSpeed 2 and time 3.25 s, steps is 6.5, the remainder 2.5 and the label gets two dots.
    const int dots = int(std::floor(std::fmod(steps, 4.0)));
    std::string text = loadingText;
    for (int i = 0; i < dots; ++i) text += '.';
    label->SetText(std::move(text));
}

}  // namespace skycrowd
