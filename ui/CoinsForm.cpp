/*
 * Connects the saved coin total to a label in two stages. Start only waits for the game's
 * OnInitComplite; Init then subscribes to the coin value and writes the label. OnDestroy undoes
 * both subscriptions.
 */
#include "ui/CoinsForm.h"

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void CoinsForm::Reflect(engine::Fields& f) {
    f.Field("coinsCount", coinsCount);
}

void CoinsForm::Start() {
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) game->OnInitComplite.Add(this, &CoinsForm::Init);
}

void CoinsForm::Init() {
    SaveLoadData* data = SLS::Data();
    if (!data) return;
    // Init may run again; a second handler would outlast the single Remove in OnDestroy.
    if (!subscribedToCoins_) data->Game.Coins.OnValueChanged.Add(this, &CoinsForm::SetConsCount);
    subscribedToCoins_ = true;
    // The event reports later changes only, so the present total is shown by hand.
    SetConsCount(data->Game.Coins.Value());
}

void CoinsForm::SetConsCount(int count) {
    if (engine::Text* t = coinsCount.get()) t->SetText(engine::Format("{0}", count));
}

void CoinsForm::OnDestroy() {
    if (GameC* game = game_.get()) game->OnInitComplite.Remove(this, &CoinsForm::Init);
    // The record outlives every scene, so the handler has to go with this component.
    if (subscribedToCoins_)
        if (SaveLoadData* data = SLS::Data())
            data->Game.Coins.OnValueChanged.Remove(this, &CoinsForm::SetConsCount);
}

}  // namespace skycrowd
