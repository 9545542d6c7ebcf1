#pragma once
// FlyTutorial: the flight hint. A panel that fades in DelayBeforeShow seconds after the run starts and
// fades out at the first drag with any vertical movement; it does not come back within the run.
//
// hidden (level start or end: at once; a vertical drag: slow fade) → waiting (OnGameStarted) → fading in
// → shown. A vertical drag while waiting kills the delayed fade in, so the hint never appears that run.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class CanvasGroup;
}

namespace skycrowd {

class GameC;
class InputSystem;

class FlyTutorial : public engine::Component {
  public:
    ENGINE_COMPONENT(FlyTutorial)

    /// Scene: the hint panel; only its alpha changes.
    engine::Ref<engine::CanvasGroup> tutor;
    /// Scene: seconds of the fade in and of the slow fade out.
    float showHideDuration = 2.0f;
    /// Scene: seconds between the start of the run and the start of the fade in.
    float DelayBeforeShow = 4.0f;
    /// From a show request until the next hide.
    bool IsShown = false;
    /// The last fade started (running, finished or killed); inert before the first.
    engine::Tween showHideTween;

    void OnLevelStart(int index);
    void OnLevelEnd(bool obj);
    /// Stops this component's routines, then StartTutorial.
    void GameStarted();
    /// Kills the last fade where it stands; fades the alpha to 1 after DelayBeforeShow.
    void StartTutorial();
    /// Kills the last fade where it stands; alpha 0 at once, or a fade to 0 over showHideDuration.
    void HideTutorial(bool InstaHide);
    /// A drag with a vertical component hides a shown hint; a purely horizontal one does nothing.
    void Drag(engine::Vec2 d);

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void OnDestroy() override;

  private:
    float Alpha() const;
    void SetAlpha(float alpha);
    engine::Tween FadeTo(float alpha);

    engine::Ref<GameC> game_;
    engine::Ref<InputSystem> input_;
};

}  // namespace skycrowd
