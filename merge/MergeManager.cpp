#include "merge/MergeManager.h"

#include "crowd/Stickman.h"
#include "engine/content/Fields.h"

namespace skycrowd {

std::vector<engine::Ref<Stickman>> MergeManager::GetUnits() const {
    std::vector<engine::Ref<Stickman>> units;
    for (const auto& unit : startUnits)
        if (engine::GameObject* go = unit.get())
            if (Stickman* s = go->GetComponent<Stickman>()) units.emplace_back(s);
    return units;
}

void MergeManager::Reflect(engine::Fields& fields) { fields.Field("startUnits", startUnits); }

}  // namespace skycrowd
