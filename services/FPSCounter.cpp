#include "services/FPSCounter.h"

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

namespace skycrowd {

void FPSCounter::Reflect(engine::Fields& f) { f.Field("counterText", counterText); }

void FPSCounter::Start() { StartRoutine(Counting()); }

engine::Routine FPSCounter::Counting() {
    int count = 0;
    float t = 0.0f;
    do {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
        ++count;
    } while (t < 1.0f);
    if (engine::Text* text = counterText.get()) text->SetText(engine::Format("{0}", count));
    StartRoutine(Counting());
}

}  // namespace skycrowd
