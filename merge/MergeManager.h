#pragma once
// MergeManager (stand-in until the merge board lands): hands the crowd the units placed in the level
// scene, in the order of startUnits.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class Stickman;

class MergeManager : public engine::Component {
public:
    ENGINE_COMPONENT(MergeManager)

    /// Scene: the unit objects standing on the board, in plate order.
    std::vector<engine::Ref<engine::GameObject>> startUnits;

    /// The Stickman of every entry of startUnits that still exists and has one, in order.
    std::vector<engine::Ref<Stickman>> GetUnits() const;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
