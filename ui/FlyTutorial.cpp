/*
 * Drives the hint panel's alpha through one tween handle, showHideTween. The run start leads to
 * StartTutorial; level start, level end and vertical drags lead to HideTutorial. Both kill the
 * previous fade before starting anything new, so two fades never compete for the alpha. IsShown
 * turns true when the fade in is scheduled, not when the panel becomes visible.
 */
#include "ui/FlyTutorial.h"

#include "crowd/InputSystem.h"
#include "engine/content/Fields.h"
#include "engine/ui/CanvasGroup.h"
#include "game/EventManager.h"
#include "game/GameC.h"

namespace skycrowd {

void FlyTutorial::Reflect(engine::Fields& f) {
    f.Field("tutor", tutor);
    f.Field("showHideDuration", showHideDuration);
    f.Field("DelayBeforeShow", DelayBeforeShow);
}

void FlyTutorial::Start() {
    EventManager::OnGameStarted.Add(this, &FlyTutorial::GameStarted);
    // Input and game are looked up only here, so both must exist before Start runs; the kept Refs
    // let OnDestroy unsubscribe from the same instances.
    input_ = InputSystem::Instance();
    if (InputSystem* input = input_.get()) input->OnDragAction.Add(this, &FlyTutorial::Drag);
    game_ = GameC::Instance();
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Add(this, &FlyTutorial::OnLevelStart);
        game->OnLevelEnd.Add(this, &FlyTutorial::OnLevelEnd);
    }
}

void FlyTutorial::OnDestroy() {
    EventManager::OnGameStarted.Remove(this, &FlyTutorial::GameStarted);
    if (InputSystem* input = input_.get()) input->OnDragAction.Remove(this, &FlyTutorial::Drag);
    if (GameC* game = game_.get()) {
        game->OnLevelStart.Remove(this, &FlyTutorial::OnLevelStart);
        game->OnLevelEnd.Remove(this, &FlyTutorial::OnLevelEnd);
    }
}

void FlyTutorial::OnLevelStart(int) {
    HideTutorial(true);
}

void FlyTutorial::OnLevelEnd(bool) {
    HideTutorial(true);
}

void FlyTutorial::GameStarted() {
    StopAllRoutines();
    StartTutorial();
}

float FlyTutorial::Alpha() const {
    engine::CanvasGroup* group = tutor.get();
    return group ? group->alpha : 0.0f;
}

void FlyTutorial::SetAlpha(float alpha) {
    if (engine::CanvasGroup* group = tutor.get()) group->alpha = alpha;
}

engine::Tween FlyTutorial::FadeTo(float alpha) {
    // The tween captures a Ref to the panel and not `this`, so it can run on without the
    // component.
    engine::Ref<engine::CanvasGroup> group = tutor;
    return engine::Tweens::To([group] { return group ? group->alpha : 0.0f; },
                              [group](float a) {
                                  if (engine::CanvasGroup* g = group.get()) g->alpha = a;
                              },
                              alpha, showHideDuration)
        .SetTarget(group.get());
}

void FlyTutorial::StartTutorial() {
    IsShown = true;
    showHideTween.Kill(false);
    // With the defaults the alpha leaves 0 at 4 s and reaches 1 at 6 s.
    showHideTween = FadeTo(1.0f).SetDelay(DelayBeforeShow);
}

void FlyTutorial::HideTutorial(bool InstaHide) {
    IsShown = false;
    showHideTween.Kill(false);
    if (InstaHide)
        SetAlpha(0.0f);
    else
        showHideTween = FadeTo(0.0f);
}

void FlyTutorial::Drag(engine::Vec2 d) {
    if (d.y == 0.0f) return;
    // True during the delay too, so an early drag cancels the waiting fade in. Once hidden,
    // further drags stop here instead of restarting the fade out.
    if (IsShown) HideTutorial(false);
}

}  // namespace skycrowd
