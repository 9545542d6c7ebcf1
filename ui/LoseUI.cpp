/*
 * Fills and runs the panel shown after a lost level. Show starts the inherited fade, then sets the
 * title by how the level was lost and the coin text by the reward; Hide starts the fade out and
 * restarts the level.
 */
#include "ui/LoseUI.h"

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void LoseUI::Reflect(engine::Fields& f) {
    CanvasGroupUI::Reflect(f);
    f.Field("button", button);
    f.Field("title", title);
    f.Field("bossWonText", bossWonText);
    f.Field("lostInFlightText", lostInFlightText);
    f.Field("coinTextFormat", coinTextFormat);
    f.Field("coinText", coinText);
}

bool LoseUI::LostToBoss() {
    // Without a boss, or before its fight has begun, the loss counts as one in flight.
    const Boss* boss = Boss::Instance();
    return boss && boss->FightBegun();
}

void LoseUI::Show() {
    CanvasGroupUI::Show();
    if (engine::Button* b = button.get()) b->interactable = true;
    if (engine::Text* t = title.get()) t->SetText(LostToBoss() ? bossWonText : lostInFlightText);
    GameC* game = GameC::Instance();
    SaveLoadData* data = SLS::Data();
    // The title is already set here; only the coin text keeps its previous content.
    if (!game || !data) return;
    // What LevelEnd credited for this loss: the level number has not moved.
    const int paid = LevelReward(game->coinRewardPerLevel, data->Game.Level.Value(), false);
    if (engine::Text* t = coinText.get()) t->SetText(engine::Format(coinTextFormat, paid));
}

void LoseUI::Hide() {
    CanvasGroupUI::Hide();
    // Disabled before the restart, so the button takes no second press while the panel fades.
    if (engine::Button* b = button.get()) b->interactable = false;
    if (GameC* game = GameC::Instance()) game->RestartLevel();
}

}  // namespace skycrowd
