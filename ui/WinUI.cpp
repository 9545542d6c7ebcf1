/*
 * Adds win-screen steps to CanvasGroupUI, whose own version runs first in Reflect, Show and Hide.
 * Show only reads the level for the reward, while Hide moves the game on.
 */
#include "ui/WinUI.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void WinUI::Reflect(engine::Fields& f) {
    CanvasGroupUI::Reflect(f);
    f.Field("effects", effects);
    f.Field("button", button);
    f.Field("coinTextFormat", coinTextFormat);
    f.Field("coinText", coinText);
}

void WinUI::Show() {
    CanvasGroupUI::Show();
    if (engine::Button* b = button.get()) b->interactable = true;
    for (const auto& e : effects)
        if (engine::ParticleEffect* effect = e.get()) effect->Play();
    GameC* game = GameC::Instance();
    SaveLoadData* data = SLS::Data();
    // Without a game or save data the screen still opens and its effects play; the reward text
    // just keeps its old content.
    if (!game || !data) return;
    // The very amount LevelEnd credits for a win, read before NextLevel advances the level.
    const int reward = LevelReward(game->coinRewardPerLevel, data->Game.Level.Value(), true);
    // With coinRewardPerLevel 10 and saved level 2, the default format gives "+30".
    if (engine::Text* t = coinText.get()) t->SetText(engine::Format(coinTextFormat, reward));
}

void WinUI::Hide() {
    CanvasGroupUI::Hide();
    if (engine::Button* b = button.get()) b->interactable = false;
    // Every call with a live game advances it, so call Hide once per win.
    if (GameC* game = GameC::Instance()) game->NextLevel();
}

}  // namespace skycrowd
