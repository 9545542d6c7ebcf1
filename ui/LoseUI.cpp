/*
 * Ties the retry button's state to the screen's visibility and makes hiding the screen the step
 * that restarts the level.
 */
#include "ui/LoseUI.h"

#include "engine/content/Fields.h"
#include "engine/ui/Button.h"
#include "game/GameC.h"

namespace skycrowd {

void LoseUI::Reflect(engine::Fields& f) {
    CanvasGroupUI::Reflect(f);
    f.Field("button", button);
}

void LoseUI::Show() {
    CanvasGroupUI::Show();
    if (engine::Button* b = button.get()) b->interactable = true;
}

// Every call restarts the level, whoever makes it, so this is no plain way to close the screen.
void LoseUI::Hide() {
    CanvasGroupUI::Hide();
    if (engine::Button* b = button.get()) b->interactable = false;
    if (GameC* game = GameC::Instance()) game->RestartLevel();
}

}  // namespace skycrowd
