#pragma once
// IUnitSource: where the crowd takes the run's first units from (the merge board, merge/MergeManager).
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class MergeManager;
class Stickman;

class IUnitSource : public engine::Component {
  public:
    /// The units that start the run, in board order.
    virtual std::vector<engine::Ref<Stickman>> GetUnits() const = 0;
};

}  // namespace skycrowd

namespace engine {
/// The crowd's `mergeManager` field names the board by its own class name in scene files and messages.
template <>
inline RefType RefTypeOf<skycrowd::MergeManager>() {
    return RefTypeByInterface<skycrowd::IUnitSource>("MergeManager");
}
}  // namespace engine
