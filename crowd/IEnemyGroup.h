#pragma once
// IEnemyGroup: an enemy group (TriggerType::Enemy) as the crowd fights it: it starts the fight, names its
// enemies for the units to chase and says when the fight is over.
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class IEnemyGroup : public engine::Component {
  public:
    virtual void StartFight() = 0;
    /// Raised once when no enemy of the group is left.
    virtual engine::Callback<>& OnFightEndedEvent() = 0;
    /// The enemies' components; entries read empty once their objects are gone.
    virtual std::vector<engine::Ref<engine::Component>> EnemyComponents() const = 0;
};

}  // namespace skycrowd
