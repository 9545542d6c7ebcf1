#pragma once
// StickmanMergeController: the root component of a unit on the merge board. The same object becomes a
// crowd unit (its `stickman`) when the run starts.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class Stickman;

class StickmanMergeController : public engine::Component {
  public:
    ENGINE_COMPONENT(StickmanMergeController)

    /// Scene: merge level, the position of the unit's template in MergeData::Levels (>= 0).
    int Index = 0;
    /// Scene: the crowd unit this board unit becomes at the run's start (on the same object tree).
    engine::Ref<Stickman> stickman;

    /// Raises Index by 1; the board does not use it.
    void Upgrade();

    void Reflect(engine::Fields& f) override;
};

}  // namespace skycrowd
