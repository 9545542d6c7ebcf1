#include "ui/CoinsForm.h"

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "level/CoinMove.h"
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
    if (!subscribedToCoins_) {
        data->Game.Coins.OnValueChanged.Add(this, &CoinsForm::CoinsChanged);
        CoinMove::OnArrived.Add(this, &CoinsForm::CoinArrived);
    }
    subscribedToCoins_ = true;
    Show(data->Game.Coins.Value());
}

void CoinsForm::Show(int count) {
    shown_ = total_ = count;
    SetConsCount(count);
}

void CoinsForm::CoinsChanged(int count) {
    // The reward is credited as its coins set off; the counter should not run ahead of them.
    if (count > shown_ && CoinMove::InFlight(world()) > 0) {
        if (total_ <= shown_) heldSince_ = engine::Time::time();
        total_ = count;
        return;
    }
    if (count > shown_) {
        riseFrame_ = world().frameCount();
        riseFrom_ = shown_;
    }
    Show(count);
}

void CoinsForm::LateUpdate() {
    if (riseFrame_ != world().frameCount()) return;
    riseFrame_ = ~std::uint64_t(0);
    // Nothing has been drawn since the rise: it can still wait for the coins that set off after it.
    if (shown_ == total_ && CoinMove::InFlight(world()) > 0) {
        heldSince_ = engine::Time::time();
        shown_ = riseFrom_;
        SetConsCount(shown_);
    }
}

void CoinsForm::CoinArrived() {
    if (total_ <= shown_) return;
    // An equal share of what is still owed for this coin and each one still flying; the last one lands
    // the rest.
    const std::int64_t owed = std::int64_t(total_) - shown_;
    const std::int64_t coins = std::int64_t(CoinMove::InFlight(world())) + 1;
    shown_ = int(shown_ + (owed + coins - 1) / coins);
    SetConsCount(shown_);
}

void CoinsForm::Update() {
    if (total_ <= shown_) return;
    // Coins that will not land (gone with a level, stuck) do not keep the counter behind.
    if (CoinMove::InFlight(world()) == 0 || engine::Time::time() - heldSince_ >= kMaxHoldSeconds)
        Show(total_);
}

void CoinsForm::SetConsCount(int count) {
    if (engine::Text* t = coinsCount.get()) t->SetText(engine::Format("{0}", count));
}

void CoinsForm::OnDestroy() {
    if (GameC* game = game_.get()) game->OnInitComplite.Remove(this, &CoinsForm::Init);
    // The record outlives every scene, so the handler has to go with this component.
    if (subscribedToCoins_)
        if (SaveLoadData* data = SLS::Data())
            data->Game.Coins.OnValueChanged.Remove(this, &CoinsForm::CoinsChanged);
    CoinMove::OnArrived.Remove(this, &CoinsForm::CoinArrived);
}

}  // namespace skycrowd
