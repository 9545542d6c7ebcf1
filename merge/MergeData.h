#pragma once
// MergeData: the data asset of the merge board, a component on a template file (data/merge-data.json)
// that the game controller names with { "prefab": "data/merge-data.json", "component": "MergeData" }.
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Fields.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/ValidationReport.h"
#include "game/IMergeData.h"
#include "merge/StickmanMergeController.h"

namespace skycrowd {

class MergeData : public engine::Component, public IMergeData {
  public:
    ENGINE_COMPONENT(MergeData)

    /// Scene: unit templates by merge level from 0; the template at position k carries Index k.
    std::vector<engine::Ref<StickmanMergeController>> Levels;

    /// Levels.size() - 1; -1 when there is no level.
    int HighestLevel() const;
    /// The template of a merge level; null outside Levels or for an empty entry.
    StickmanMergeController* Level(int level) const;

    // Defined here, not in the .cpp: the asset is read wherever the data file is, with or without the
    // merge library's objects.
    void Reflect(engine::Fields& f) override { f.Field("Levels", Levels); }
    void Validate(engine::ValidationReport& r) const override {
        if (Levels.empty()) r.Fault(*this, "Levels", "empty; the board has no unit to buy or restore");
        for (std::size_t i = 0; i < Levels.size(); ++i)
            if (!Levels[i]) r.Fault(*this, "Levels[" + std::to_string(i) + "]", "no unit template");
    }
};

}  // namespace skycrowd
