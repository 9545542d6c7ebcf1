#include "ui/MenuUI.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Extensions.h"
#include "game/GameC.h"
#include "game/LevelsController.h"
#include "game/RoutineTemplate.h"
#include "level/CoinMove.h"
#include "ui/LevelUI.h"
#include "ui/LoseUI.h"
#include "ui/SettingsUI.h"
#include "ui/WinUI.h"

namespace skycrowd {
namespace {

engine::Ref<MenuUI> g_instance;

constexpr float kOverlayFadeTime = 0.2f;

}  // namespace

MenuUI* MenuUI::Instance() {
    return g_instance.get();
}

void MenuUI::Reflect(engine::Fields& f) {
    f.Field("settingsUI", settingsUI);
    f.Field("winUI", winUI);
    f.Field("loseUI", loseUI);
    f.Field("levelUI", levelUI);
    f.Field("coinsUI", coinsUI);
    f.Field("blackImage", blackImage);
    f.Field("restartButton", restartButton);
    f.Field("loadFailedText", loadFailedText);
}

void MenuUI::Awake() {
    // A second menu leaves the registered one in place but still subscribes and works through its
    // own references.
    if (!g_instance) g_instance = this;
}

void MenuUI::Start() {
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) game->OnInitComplite.Add(this, &MenuUI::Init);
}

void MenuUI::Init() {
    if (GameC* game = game_.get()) game->OnLevelEnd.Add(this, &MenuUI::OnLevelEnd);
    levels_ = LevelsController::Instance();
    if (LevelsController* levels = levels_.get()) {
        levels->OnLevelLoadingStart.Add(this, &MenuUI::OnLevelLoadingStart);
        levels->OnLevelLoaded.Add(this, &MenuUI::OnLevelLoaded);
        levels->OnLevelLoadFailed.Add(this, &MenuUI::OnLevelLoadFailed);
    }
}

void MenuUI::OnLevelLoadingStart() {
    // A restart taken while the coins were still flying: that level's win screen is not shown.
    StopRoutine(winAfterCoins_);
    StopRoutine(loseAfterFall_);
    if (engine::Button* b = restartButton.get()) b->interactable = false;
    if (engine::Image* overlay = blackImage.get()) {
        // A fade out still running from the last load would uncover this one.
        overlay->StopRoutine(overlayFade_);
        overlay->SetColor(Extensions::WithAlpha(overlay->color(), 1.0f));
    }
}

// The restart button is not re-enabled here; it stays off until a later load succeeds.
void MenuUI::OnLevelLoadFailed(std::string) {
    // The overlay stays opaque; the reason goes to the log, the player reads only that the level is skipped.
    if (engine::Text* label = loadFailedText.get()) {
        label->SetText(kLoadFailedText);
        label->gameObject().SetActive(true);
    }
}

void MenuUI::OnLevelLoaded() {
    // Clears the message a failed load may have left before the overlay starts to fade.
    if (engine::Text* label = loadFailedText.get()) label->gameObject().SetActive(false);
    if (engine::Button* b = restartButton.get()) b->interactable = true;
    if (engine::Image* overlay = blackImage.get()) {
        // Stopping the earlier fade first keeps two routines from writing the same alpha.
        overlay->StopRoutine(overlayFade_);
        // The handle is stored because StopRoutine needs it to end this fade when the next load
        // begins.
        overlayFade_ = RoutineTemplate::ChangeAlpha(overlay, kOverlayFadeTime, overlay, 0.0f).handle();
    }
}

void MenuUI::OnLevelEnd(bool playerWon) {
    if (engine::Button* b = restartButton.get()) b->interactable = false;
    StopRoutine(winAfterCoins_);
    StopRoutine(loseAfterFall_);
    if (playerWon)
        winAfterCoins_ = StartRoutine(ShowWinAfterCoins());
    else
        loseAfterFall_ = StartRoutine(ShowLoseAfterFall());
}

engine::Routine MenuUI::ShowLoseAfterFall() {
    // The last unit's fall is the moment of the defeat: the screen comes after it, not over it.
    co_await engine::WaitSeconds(kLoseScreenDelay);
    if (LoseUI* lose = loseUI.get()) lose->Show();
}

engine::Routine MenuUI::ShowWinAfterCoins() {
    // The win screen's back covers the arena: the coins earned at the end fly in first.
    const double until = engine::Time::time() + kCoinsBeforeWinMax;
    while (engine::Time::time() < until && world().FindObjectOfType<CoinMove>()) co_await engine::NextFrame();
    if (WinUI* win = winUI.get()) win->Show();
}

void MenuUI::OnDestroy() {
    if (GameC* game = game_.get()) {
        game->OnInitComplite.Remove(this, &MenuUI::Init);
        game->OnLevelEnd.Remove(this, &MenuUI::OnLevelEnd);
    }
    if (LevelsController* levels = levels_.get()) {
        levels->OnLevelLoadingStart.Remove(this, &MenuUI::OnLevelLoadingStart);
        levels->OnLevelLoaded.Remove(this, &MenuUI::OnLevelLoaded);
        levels->OnLevelLoadFailed.Remove(this, &MenuUI::OnLevelLoadFailed);
    }
    // Only the registered menu clears the pointer, so destroying a duplicate leaves Instance()
    // working.
    if (g_instance.get() == this) g_instance.reset();
}

}  // namespace skycrowd
