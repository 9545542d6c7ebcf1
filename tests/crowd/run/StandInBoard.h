#pragma once
// A test double of the merge board: no plates, no save cells, no pointer; it hands the crowd the units it
// was given, in order, so that a test can start a run with any number of units (a real board holds 9).
#include <vector>

#include "crowd/Stickman.h"
#include "engine/core/Object.h"
#include "merge/MergeManager.h"

namespace skycrowd::test {

class StandInBoard : public MergeManager {
  public:
    std::vector<engine::Ref<Stickman>> startUnits;

    std::vector<engine::Ref<Stickman>> GetUnits() const override {
        std::vector<engine::Ref<Stickman>> units;
        for (const auto& unit : startUnits)
            if (unit) units.push_back(unit);
        return units;
    }
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

}  // namespace skycrowd::test
