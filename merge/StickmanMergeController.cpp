/*
 * Shows a unit's worth on a label while it stands on the merge board and hides the label once the
 * run starts. Start draws it and subscribes to the run's start, RunStarted hides it, and OnDestroy
 * unsubscribes.
 */
#include "merge/StickmanMergeController.h"

#include <algorithm>
#include <string>

#include "crowd/Stickman.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"

namespace skycrowd {

int StickmanMergeController::Worth() const {
    // The clamp keeps the shift defined for any Index: -3 gives 1 << 0 = 1, 2 gives 4, and 25
    // gives 1 << 20 = 1048576.
    return 1 << std::clamp(Index, 0, kMaxWorthLevel);
}

void StickmanMergeController::Upgrade() {
    ++Index;
}

void StickmanMergeController::Reflect(engine::Fields& f) {
    f.Field("Index", Index);
    f.Field("stickman", stickman);
    f.Field("worthText", worthText);
}

void StickmanMergeController::Start() {
    const Stickman* body = stickman.get();
    ShowWorth(!(body && body->IsGameStarted()));
    EventManager::OnGameStarted.Add(this, &StickmanMergeController::RunStarted);
    subscribed_ = true;
}

void StickmanMergeController::OnDestroy() {
    if (!subscribed_) return;
    EventManager::OnGameStarted.Remove(this, &StickmanMergeController::RunStarted);
    subscribed_ = false;
}

void StickmanMergeController::RunStarted() {
    ShowWorth(false);
}

void StickmanMergeController::ShowWorth(bool onBoard) {
    engine::Text* text = worthText.get();
    if (!text) return;
    const int worth = Worth();
    text->SetText("\u00d7" + std::to_string(worth));
    text->gameObject().SetActive(onBoard && worth > 1);
}

}  // namespace skycrowd
