/*
 * Leads the player through a first purchase and then an explanation, as one routine that pauses
 * until flags change. LevelStarted launches it, UnitBought ends the first wait and
 * CompleteTutorial ends the second. Progress is kept in two save flags, so a tutorial broken off
 * after the purchase resumes at the explanation when level 1 starts again. GameC's InMergeTutorial
 * is on from the first step to the last and keeps the board from reacting to the pointer.
 */
#include "merge/MergeTutorial.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "merge/StartGameUI.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {
namespace {

// The member pointer picks which flag of the record to read. Without a record each flag counts as
// false.
bool Flag(StoredValue<bool> GameData::*flag) {
    SaveLoadData* data = SLS::Data();
    return data && (data->Game.*flag).Value();
}

void SetFlag(StoredValue<bool> GameData::*flag) {
    if (SaveLoadData* data = SLS::Data()) (data->Game.*flag).Value(true);
}

void SetInMergeTutorial(bool on) {
    if (GameC* game = GameC::Instance()) game->InMergeTutorial = on;
}

}  // namespace

void MergeTutorial::Reflect(engine::Fields& f) {
    f.Field("ButtonCanvas", ButtonCanvas);
    f.Field("TutorialObjects", TutorialObjects);
    f.Field("BlackBG", BlackBG);
}

void MergeTutorial::Start() {
    EventManager::OnBuyUnit.Add(this, &MergeTutorial::UnitBought);
    if (GameC* game = GameC::Instance()) {
        game->OnLevelStart.Add(this, &MergeTutorial::LevelStarted);
        // Remembers that the handler was really added, so OnDestroy removes it only in that case.
        subscribed_ = true;
    }
}

void MergeTutorial::OnDestroy() {
    EventManager::OnBuyUnit.Remove(this, &MergeTutorial::UnitBought);
    if (subscribed_)
        if (GameC* game = GameC::Instance()) game->OnLevelStart.Remove(this, &MergeTutorial::LevelStarted);
}

void MergeTutorial::LevelStarted(int levelIndex) {
    if (levelIndex == 1 && !Flag(&GameData::TutorialShown)) StartRoutine(StartTutorial());
}

void MergeTutorial::UnitBought() {
    // The purchase the tutorial waits for is stored with it, in the same write.
    if (WaitForMerge) SetFlag(&GameData::SecondStickmanBought);
    WaitForMerge = false;
}

void MergeTutorial::CompleteTutorial() {
    TutorialCompleted = true;
}

engine::Routine MergeTutorial::StartTutorial() {
    co_await engine::WaitSeconds(0.05);

    SetInMergeTutorial(true);
    if (engine::Canvas* canvas = ButtonCanvas.get()) {
        canvas->gameObject().SetActive(true);
        canvas->overrideSorting = true;
    }
    WaitForMerge = true;
    if (engine::GameObject* bg = BlackBG.get()) bg->SetActive(true);

    // A purchase made before the game was last closed skips the wait, and so does a record on which no
    // purchase can be made (too few coins, a full board): the player could never end the wait.
    co_await engine::WaitWhile([this] {
        if (!WaitForMerge || Flag(&GameData::SecondStickmanBought)) return false;
        // Tested again at each check, since coins and free plates can change during the wait.
        // While there is no panel the wait goes on.
        const StartGameUI* panel = StartGameUI::Instance();
        return !(panel && panel->PurchaseImpossible());
    });

    if (engine::Canvas* canvas = ButtonCanvas.get()) canvas->overrideSorting = false;
    // Also set when the wait ended because no purchase was possible, so a restart does not ask for
    // one again.
    SetFlag(&GameData::SecondStickmanBought);
    if (engine::GameObject* content = TutorialObjects.get()) content->SetActive(true);

    co_await engine::WaitUntil([this] { return TutorialCompleted; });

    if (engine::GameObject* content = TutorialObjects.get()) content->SetActive(false);
    // Stored only after the explanation is finished; until then the next start of level 1 runs the
    // tutorial again.
    SetFlag(&GameData::TutorialShown);
    if (engine::GameObject* bg = BlackBG.get()) bg->SetActive(false);
    gameObject().SetActive(false);
    // No co_await stands between the deactivation and this line, so releasing the board does not
    // depend on an inactive object's routine being resumed.
    SetInMergeTutorial(false);
}

}  // namespace skycrowd
