/*
 * Waits for one level start and one level end, and writes the tutorial's number to the save at
 * that end. Start subscribes both handlers; each removes itself when called, and OnDestroy removes
 * whatever is left.
 */
#include "ui/TutorialController.h"

#include "engine/content/Fields.h"
#include "game/Extensions.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"
#include "ui/TutorialItem.h"

namespace skycrowd {

void TutorialController::Reflect(engine::Fields& f) {
    f.Field("tutorialItems", tutorialItems);
}

void TutorialController::Start() {
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Add(this, &TutorialController::ShowTutorial);
        game->OnLevelEnd.Add(this, &TutorialController::Pass);
    }
    for (const auto& i : tutorialItems)
        if (TutorialItem* item = i.get()) Extensions::SetInactive(*item);
}

void TutorialController::ShowTutorial(int) {
    if (GameC* game = game_.get()) game->OnLevelStart.Remove(this, &TutorialController::ShowTutorial);
}

void TutorialController::Pass(bool) {
    if (GameC* game = game_.get()) game->OnLevelEnd.Remove(this, &TutorialController::Pass);
    SaveLoadData* data = SLS::Data();
    // The handler is already unsubscribed here, so without save data this pass is neither recorded
    // nor retried.
    if (!data) return;
    data->TutorialData.Passed.Edit().push_back(currentTutorialNumber);
    SLS::Save();
}

void TutorialController::OnDestroy() {
    // Covers an object destroyed before either event fired, which would otherwise leave its
    // handlers subscribed.
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Remove(this, &TutorialController::ShowTutorial);
        game->OnLevelEnd.Remove(this, &TutorialController::Pass);
    }
}

}  // namespace skycrowd
