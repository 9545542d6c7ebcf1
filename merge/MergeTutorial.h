#pragma once
// MergeTutorial: the merge board's tutorial, in the persistent scene. The first time level 1 starts (save
// flag TutorialShown false) it dims the screen except for the buy button and waits for a purchase, then
// shows TutorialObjects until CompleteTutorial() is called by that content. The board ignores the pointer
// meanwhile (GameC::InMergeTutorial).
//
// States: Idle -> Waiting for purchase (0.05 s after level 1 starts) -> Explaining (a purchase, or straight
// on when SecondStickmanBought is already stored) -> Done (CompleteTutorial: TutorialShown stored, the
// tutorial's object stays inactive until the game restarts).
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace engine {
class Canvas;
}

namespace skycrowd {

class MergeTutorial : public engine::Component {
  public:
    ENGINE_COMPONENT(MergeTutorial)

    /// Scene: a nested canvas around the buy button, drawn above BlackBG while its override sorting is on.
    engine::Ref<engine::Canvas> ButtonCanvas;
    /// Scene: the explanatory content, inactive until the purchase step is done.
    engine::Ref<engine::GameObject> TutorialObjects;
    /// Scene: the dimming background, inactive outside the tutorial.
    engine::Ref<engine::GameObject> BlackBG;

    /// True while the tutorial waits for the purchase.
    bool WaitForMerge = false;
    /// Set by CompleteTutorial().
    bool TutorialCompleted = false;

    /// On GameC::OnLevelStart: starts the tutorial on level 1 unless it was shown.
    void LevelStarted(int levelIndex);
    /// On EventManager::OnBuyUnit.
    void UnitBought();
    /// Called by the tutorial's own content (a control or an animation event).
    void CompleteTutorial();

    void Reflect(engine::Fields& f) override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Routine StartTutorial();
    bool subscribed_ = false;
};

}  // namespace skycrowd
