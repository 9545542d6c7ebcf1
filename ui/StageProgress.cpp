/*
 * Shows progress by swapping sprite names on a list of pictures; the current stage is not stored,
 * so callers pass it to EndStage.
 */
#include "ui/StageProgress.h"

#include "engine/content/Fields.h"
#include "engine/ui/Image.h"

namespace skycrowd {

void StageProgress::Stage::Inactive() {
    if (engine::Image* i = image.get()) i->sprite = inactiveSprite;
}

void StageProgress::Stage::InProgress() {
    if (engine::Image* i = image.get()) i->sprite = inProgressSprite;
}

void StageProgress::Stage::Done() {
    if (engine::Image* i = image.get()) i->sprite = doneSprite;
}

void StageProgress::Stage::Reflect(engine::Fields& f) {
    f.Field("image", image);
    f.Field("inactiveSprite", inactiveSprite);
    f.Field("inProgressSprite", inProgressSprite);
    f.Field("doneSprite", doneSprite);
}

void StageProgress::Reflect(engine::Fields& f) {
    f.Records("stages", stages);
}

void StageProgress::Reset() {
    for (Stage& s : stages) s.Inactive();
    // Runs after the loop, which would otherwise set the first stage back to inactive.
    if (!stages.empty()) stages.front().InProgress();
}

// With three stages, EndStage(1) marks index 0 done and index 1 in progress, EndStage(3) only
// marks index 2 done, and EndStage(0) only puts index 0 in progress.
void StageProgress::EndStage(int stage) {
    const auto valid = [this](int i) { return i >= 0 && std::size_t(i) < stages.size(); };
    if (valid(stage - 1)) stages[std::size_t(stage - 1)].Done();
    if (valid(stage)) stages[std::size_t(stage)].InProgress();
}

}  // namespace skycrowd
