/*
 * Sells units and starts the run from a panel that outlives single boards. Each board registers
 * itself through InitLevel, and CheckMergePlates then decides from coins, price and free plates
 * whether the buy button works. A purchase pays first, then has the board place the unit, and the
 * board calls back to refresh the button. StartGame fades the panel out, and the next LevelStarted
 * brings it back.
 */
#include "merge/StartGameUI.h"

#include <string>

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StickmanMergeController.h"
#include "save/Saturating.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {
namespace {

// The panel that woke last; reads as null once it is cleared in OnDestroy.
engine::Ref<StartGameUI> g_instance;

// Starts from the alpha the group has at that moment, so a fade can follow an unfinished one. The
// callbacks hold a Ref, because the group may be destroyed while the tween is running.
engine::Tween FadeGroup(engine::CanvasGroup* group, float to, float duration) {
    engine::Ref<engine::CanvasGroup> ref(group);
    return engine::Tweens::To([ref] { return ref ? ref->alpha : 0.0f; },
                              [ref](float a) {
                                  if (engine::CanvasGroup* g = ref.get()) g->alpha = a;
                              },
                              to, duration)
        .SetTarget(group);
}

}  // namespace

StartGameUI* StartGameUI::Instance() {
    return g_instance.get();
}

void StartGameUI::Reflect(engine::Fields& f) {
    f.Field("ButtonBuyUnit", ButtonBuyUnit);
    f.Field("ButtonStartGame", ButtonStartGame);
    f.Field("ButtonCanvasGroup", ButtonCanvasGroup);
    f.Field("CostText", CostText);
    f.Field("canvasGroup", canvasGroup);
}

void StartGameUI::Awake() {
    g_instance = this;
}

void StartGameUI::Start() {
    if (GameC* game = GameC::Instance()) {
        game->OnLevelStart.Add(this, &StartGameUI::LevelStarted);
        subscribed_ = true;
    }
}

void StartGameUI::OnDestroy() {
    if (subscribed_)
        if (GameC* game = GameC::Instance()) game->OnLevelStart.Remove(this, &StartGameUI::LevelStarted);
    // Clears the reference only if it is still this panel, so a newer panel that has already taken
    // over stays reachable.
    if (g_instance.get() == this) g_instance.reset();
}

int StartGameUI::costPerStickman() const {
    GameC* game = GameC::Instance();
    return game ? game->coinRewardPerLevel : 0;
}

// Grows with each purchase: a count of 3 and a cost of 50 give 150, and the next unit costs 200.
// The product saturates instead of overflowing, and without a record the count is taken as 1.
int StartGameUI::Price() const {
    SaveLoadData* data = SLS::Data();
    return SaturatingMul(data ? data->Game.StickmansBought.Value() : 1, costPerStickman());
}

void StartGameUI::LevelStarted(int) {
    // Must come first: a fade still running from StartGame would go on lowering the alpha set
    // below, and its completion would hide both buttons again.
    hidingTween.Kill(false);
    if (engine::CanvasGroup* group = canvasGroup.get()) group->alpha = 1.0f;
    if (engine::Button* start = ButtonStartGame.get()) start->interactable = true;
    if (engine::Button* buy = ButtonBuyUnit.get()) buy->gameObject().SetActive(true);
    if (engine::Button* start = ButtonStartGame.get()) start->gameObject().SetActive(true);
}

void StartGameUI::InitLevel(MergeManager* newPlate) {
    // Set before the check, which looks for free plates on this board.
    currentManager = newPlate;
    CheckMergePlates();
}

void StartGameUI::UpdateCost() {
    if (engine::Text* text = CostText.get()) text->SetText(std::to_string(Price()));
}

void StartGameUI::FadeBuyButton(float to) {
    if (engine::CanvasGroup* group = ButtonCanvasGroup.get()) FadeGroup(group, to, 0.1f);
}

void StartGameUI::CheckMergePlates() {
    UpdateCost();
    SaveLoadData* data = SLS::Data();
    const int coins = data ? data->Game.Coins.Value() : 0;
    engine::Button* buy = ButtonBuyUnit.get();
    // Both conditions are needed: enough coins and a free plate. With 120 coins and a price of
    // 150, the plates are not even looked at.
    if (coins >= Price())
        if (MergeManager* board = currentManager.get())
            for (const auto& p : board->plates)
                if (MergePlate* plate = p.get(); plate && !plate->currentStickman) {
                    if (buy) buy->interactable = true;
                    FadeBuyButton(1.0f);
                    return;
                }
    // Dims only on the change from on to off, so repeated checks do not restart the fade.
    if (buy && buy->interactable) {
        buy->interactable = false;
        FadeBuyButton(0.5f);
    }
}

// Asks the same question as CheckMergePlates but leaves the button alone, so the tutorial can poll
// it. Too few coins are enough for true, even before a board is known.
bool StartGameUI::PurchaseImpossible() const {
    SaveLoadData* data = SLS::Data();
    if ((data ? data->Game.Coins.Value() : 0) < Price()) return true;
    MergeManager* board = currentManager.get();
    if (!board) return false;  // not loaded yet: it may have room
    for (const auto& p : board->plates)
        if (MergePlate* plate = p.get(); plate && !plate->currentStickman) return false;
    return true;
}

void StartGameUI::BuyUnit() {
    const SaveScope purchase;  // coins, count and the new unit's cell reach the store together
    if (SaveLoadData* data = SLS::Data()) {
        // The price depends on the count, so it is charged before the count goes up. With 200
        // coins, a count of 3 and a cost of 50, 150 is taken and 50 remain; the other order would
        // charge 200.
        data->Game.Coins.Value(SaturatingSub(data->Game.Coins.Value(), Price()));
        data->Game.StickmansBought.Value(SaturatingAdd(data->Game.StickmansBought.Value(), 1));
    }
    // Follows the payment because the board calls CheckMergePlates, which must see the new balance
    // and price.
    if (MergeManager* board = currentManager.get()) board->BuyUnit();
    // Keeps the shown price right even when there is no board to trigger the check.
    UpdateCost();
}

void StartGameUI::StartGame() {
    engine::Button* buy = ButtonBuyUnit.get();
    engine::Button* start = ButtonStartGame.get();
    // Both buttons go off before the fade, so a second press during its 0.4 s cannot start the
    // game again.
    if (buy) buy->interactable = false;
    if (start) start->interactable = false;
    if (engine::CanvasGroup* group = canvasGroup.get()) {
        engine::Ref<engine::Button> buyRef(buy), startRef(start);
        // Kept in hidingTween so that LevelStarted can stop it. The completion holds the buttons
        // by Ref, since they may be gone by the time the fade ends.
        hidingTween = FadeGroup(group, 0.0f, 0.4f).OnComplete([buyRef, startRef] {
            if (engine::Button* b = buyRef.get()) b->gameObject().SetActive(false);
            if (engine::Button* s = startRef.get()) s->gameObject().SetActive(false);
        });
    }
    // Raised at once, without waiting for the fade, and also when there is no canvas group to
    // fade.
    EventManager::GameStarted();
}

}  // namespace skycrowd
