/*
 * Keeps one unit reference per plate in step with one integer cell of the save record. Setting a
 * unit through CurrentStickman, GetBoughtUnit or SetPeople also saves its level, while Init goes
 * the other way and builds a unit from the cell without saving. The board must assign plateIndex
 * before any of these run. The reference and the cell change at once, and the glide that may
 * follow is only movement.
 */
#include "merge/MergePlate.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/content/Fields.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "game/GameC.h"
#include "merge/MergeData.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void MergePlate::Reflect(engine::Fields& f) {
    f.Field("posOffset", posOffset);
    // A unit stands beside its plate; where it stands must also lie over the crowd's surface (--validate).
    f.Limit("posOffset", posOffset, {-10.0, 10.0, " units"});
}

// Returns -1 for an empty cell, a missing record or an index out of range, so callers need a
// single test for "nothing to restore".
int MergePlate::StoredCell(int index) {
    SaveLoadData* data = SLS::Data();
    if (!data || index < 0) return -1;
    const auto& cells = data->MergeData.SkinsIndexes;
    // A document from an older or edited save may hold fewer cells: the missing ones are empty.
    if (std::size_t(index) >= cells.size() || !cells[std::size_t(index)]) return -1;
    return cells[std::size_t(index)]->Value();
}

// With 3 cells and index 5, cells 3, 4 and 5 are added as -1 and then cell 5 gets the value. A
// null entry in the existing range is replaced before it is written. Without a record, or with a
// negative index, nothing happens.
void MergePlate::StoreCell(int index, int value) {
    SaveLoadData* data = SLS::Data();
    if (!data || index < 0) return;
    auto& cells = data->MergeData.SkinsIndexes;
    while (cells.size() <= std::size_t(index)) cells.push_back(std::make_unique<StoredValue<int>>(-1));
    if (!cells[std::size_t(index)]) cells[std::size_t(index)] = std::make_unique<StoredValue<int>>(-1);
    cells[std::size_t(index)]->Value(value);
}

engine::Vec3 MergePlate::StandPosition() const {
    return transform().position() + posOffset;
}

void MergePlate::CurrentStickman(StickmanMergeController* unit) {
    currentStickman = unit;
    Save();
}

void MergePlate::Save() {
    StickmanMergeController* unit = currentStickman.get();
    StoreCell(plateIndex, unit ? unit->Index : -1);
}

// Each early return leaves the plate empty and its cell untouched, so a setup error here does not
// itself erase the stored level.
void MergePlate::Init() {
    const int stored = StoredCell(plateIndex);
    GameC* game = GameC::Instance();
    MergeData* data = game ? game->MergeData.get() : nullptr;
    if (!data || data->HighestLevel() < 0) {
        engine::Log::Error("MergePlate " + std::to_string(plateIndex) +
                           ": GameC has no MergeData with unit templates; the stored unit is not restored");
        return;
    }
    int level = stored;
    // With a highest level of 4, a stored 7 restores a level 4 unit. The cell keeps 7 until the
    // plate next saves, which then writes 4.
    if (level > data->HighestLevel()) {
        engine::Log::Warning("MergePlate " + std::to_string(plateIndex) + ": stored merge level " +
                             std::to_string(stored) + " is not in MergeData.Levels; restoring level " +
                             std::to_string(data->HighestLevel()));
        level = data->HighestLevel();
    }
    StickmanMergeController* prototype = data->Level(level);
    if (!prototype) {
        engine::Log::Error("MergePlate " + std::to_string(plateIndex) + ": MergeData.Levels[" +
                           std::to_string(level) + "] is empty");
        return;
    }
    StickmanMergeController* unit = engine::Instantiate(*prototype, StandPosition(), transform().rotation());
    if (!unit) return;
    world().MoveToScene(&unit->gameObject(), gameObject().scene());
    // Assigned directly, not through CurrentStickman(unit), which would save before Index is set
    // on the next line.
    currentStickman = unit;
    unit->Index = level;
}

void MergePlate::GetBoughtUnit(StickmanMergeController* unit) {
    currentStickman = unit;
    if (unit) unit->transform().SetPosition(StandPosition());
    Save();
}

// Null empties the plate and stores -1 without a glide. A unit is counted and saved here from the
// first frame, while it is still on its way.
void MergePlate::SetPeople(StickmanMergeController* unit) {
    currentStickman = unit;
    if (unit) StartRoutine(SmoothMove(unit));
    Save();
}

// Holds the unit by Ref because the routine outlives the call that started it, and the unit can be
// destroyed between frames. The end point is fixed at the start, so a plate that moves during the
// glide is not followed.
engine::Routine MergePlate::SmoothMove(engine::Ref<StickmanMergeController> unit) {
    if (!unit) co_return;
    const engine::Vec3 start = unit->transform().position();
    const engine::Vec3 end = StandPosition();
    float i = 0.0f;
    while (i < 1.0f) {
        unit->transform().SetPosition(start + (end - start) * std::clamp(i, 0.0f, 1.0f));
        co_await engine::NextFrame();
        // Merged away while gliding.
        if (!unit) co_return;
        // The divisor is the glide time in seconds: a frame of 0.02 s adds 0.2, so the glide takes
        // about five frames.
        i += world().deltaTime() / 0.1f;
    }
    // The loop ends once i reaches 1 and never draws that last step, so the unit is put exactly on
    // its place here.
    unit->transform().SetPosition(end);
}

}  // namespace skycrowd
