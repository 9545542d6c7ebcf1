#include "ui/LevelUI.h"

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"

namespace skycrowd {

void LevelUI::Reflect(engine::Fields& f) {
    f.Field("levelText", levelText);
    f.Field("levelFormat", levelFormat);
}

void LevelUI::Awake() {
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) game->OnInitComplite.Add(this, &LevelUI::Init);
}

void LevelUI::Init() {
    if (GameC* game = game_.get()) game->OnLevelStart.Add(this, &LevelUI::SetLevel);
}

void LevelUI::SetLevel(int levelNumber) {
    // Widening to 64 bits comes before the addition, so 2147483647 shows as 2147483648 and the
    // saved 0 as 1.
    if (engine::Text* t = levelText.get()) t->SetText(engine::Format(levelFormat, std::int64_t(levelNumber) + 1));  // no wrap at the end of int
}

void LevelUI::Restart() {
    // Between a level's end and the next load the end screen owns what comes next: a restart here would
    // replay a level whose reward is paid.
    if (!GameC::isGameActive) return;
    if (GameC* game = GameC::Instance()) game->RestartLevel();
}

void LevelUI::OnDestroy() {
    // Uses the reference kept since Awake, so the listeners are removed from the same object they
    // were added to.
    if (GameC* game = game_.get()) {
        game->OnInitComplite.Remove(this, &LevelUI::Init);
        game->OnLevelStart.Remove(this, &LevelUI::SetLevel);
    }
}

}  // namespace skycrowd
