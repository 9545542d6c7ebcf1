#pragma once
// TutorialController: the generic tutorial frame. Hides its items on its first frame, and at the end of
// the first level it sees (won or lost) appends currentTutorialNumber to the saved passed list and saves.
// Acts once on the first level start and once on the first level end; holds no subscriptions after.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class GameC;
class TutorialItem;

class TutorialController : public engine::Component {
  public:
    ENGINE_COMPONENT(TutorialController)

    /// Scene: the items, deactivated on the first frame.
    std::vector<engine::Ref<TutorialItem>> tutorialItems;
    /// The number recorded as passed.
    int currentTutorialNumber = 0;

    /// Stops listening to level starts (plays nothing).
    void ShowTutorial(int levelNumber);
    /// Stops listening to level ends; records currentTutorialNumber and saves at once.
    void Pass(bool);

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;
};

}  // namespace skycrowd
