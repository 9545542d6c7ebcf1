#include "services/FPSCounter.h"

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace skycrowd {

void FPSCounter::Reflect(engine::Fields& f) {
    f.Field("counterText", counterText);
}

void FPSCounter::Start() {
    StartRoutine(Counting());
}

engine::Routine FPSCounter::Counting() {
    int count = 0;
    // Summed in double: sixty float frame times of 1/60 s fall just short of 1 in float and would read 61.
    double t = 0.0;
    do {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
        ++count;
    } while (t < 1.0);
    if (engine::Text* text = counterText.get()) text->SetText(engine::Format("{0}", count));
    StartRoutine(Counting());
}

}  // namespace skycrowd
