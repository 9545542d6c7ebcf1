#pragma once
// MergePlate: one plate of the merge board. It holds at most one unit and mirrors it in its cell of the
// save record (MergeData.SkinsIndexes[plateIndex]: the unit's merge level, -1 when empty) after every
// change.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "merge/StickmanMergeController.h"

namespace skycrowd {

class MergePlate : public engine::Component {
  public:
    ENGINE_COMPONENT(MergePlate)

    /// Position in the board's plates and the plate's save cell; set by the board on its creation.
    int plateIndex = 0;
    /// Scene: where a unit stands, relative to the plate's world position (world units).
    engine::Vec3 posOffset{0.0f, 0.5f, 0.0f};
    /// The unit on the plate, or empty.
    engine::Ref<StickmanMergeController> currentStickman;

    StickmanMergeController* CurrentStickman() const { return currentStickman.get(); }
    /// Sets the unit and saves the cell.
    void CurrentStickman(StickmanMergeController* unit);
    /// The plate's world position + posOffset.
    engine::Vec3 StandPosition() const;

    /// Restores the unit of the stored cell (which must be >= 0) from GameC's MergeData, standing on the
    /// plate with the plate's rotation, in the plate's scene. A level above the highest one restores the
    /// highest (with a warning). Saves nothing.
    void Init();
    /// Takes a new unit: it stands on the plate at once (rotation unchanged); saves the cell.
    void GetBoughtUnit(StickmanMergeController* unit);
    /// Takes a unit that glides to the plate in 0.1 s; saves the cell.
    void SetPeople(StickmanMergeController* unit);
    /// Cell = -1 without a unit, else the unit's Index.
    void Save();

    /// A cell of the save record; -1 when there is no record or the record has fewer cells.
    static int StoredCell(int index);
    /// Writes a cell; a record with fewer cells grows with empty cells up to it.
    static void StoreCell(int index, int value);

    void Reflect(engine::Fields& f) override;

  private:
    engine::Routine SmoothMove(engine::Ref<StickmanMergeController> unit);
};

}  // namespace skycrowd
