#pragma once
// StickmanMergeController: the root component of a unit on the merge board. The same object becomes a
// crowd unit (its `stickman`) when the run starts.
//
// A merged unit is worth the units it was made from: a unit of merge level k joins the run as 2^k units
// (itself and copies of it, as far as the crowd's maximum allows), so merging frees a plate and keeps the
// army whole. The board shows the worth over each unit ("×4").
#include "crowd/IUnitWorth.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace skycrowd {

class Stickman;

class StickmanMergeController : public engine::Component, public IUnitWorth {
  public:
    ENGINE_COMPONENT(StickmanMergeController)

    /// The highest merge level whose worth is counted in full; higher ones are worth as much.
    static constexpr int kMaxWorthLevel = 20;

    /// Scene: merge level, the position of the unit's template in MergeData::Levels (>= 0).
    int Index = 0;
    /// Scene: the crowd unit this board unit becomes at the run's start (on the same object tree).
    engine::Ref<Stickman> stickman;
    /// Scene, may be empty: the label over the unit that shows its worth on the board; hidden for a unit
    /// worth 1 and from the run's start on.
    engine::Ref<engine::Text> worthText;

    /// The units this one joins the run as: 2^Index (1 for a level below 0).
    int Worth() const override;
    /// Raises Index by 1; the board does not use it.
    void Upgrade();

    void Reflect(engine::Fields& f) override;
    /// Shows the worth, unless the unit is already in the run (a copy that joins it).
    void Start() override;
    void OnDestroy() override;

  private:
    void RunStarted();
    void ShowWorth(bool onBoard);

    bool subscribed_ = false;
};

}  // namespace skycrowd
