#pragma once
// MergeManager: the merge board of a level scene. Nine plates (MergePlate) hold the player's units; the
// player drags a unit onto a free plate (move), onto a unit of the same merge level (merge into one unit of
// the next level, unless that level does not exist), onto any other unit (swap) or elsewhere (it glides
// back). Bought units appear on the first free plate. The plates keep the save record's cells up to date,
// so the next level's board is rebuilt from the same cells.
//
// States: Idle (no unit held) <-> Holding (dragPeople set, from a press on an occupied plate until the
// release). The pointer is ignored while GameC::InMergeTutorial is true.
#include <vector>

#include "crowd/IUnitSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "merge/MergePlate.h"
#include "merge/StickmanMergeController.h"

namespace engine {
class Camera;
class ParticleEffect;
struct RaycastHit;
}  // namespace engine

namespace skycrowd {

class Stickman;

class MergeManager : public IUnitSource {
  public:
    ENGINE_COMPONENT(MergeManager)

    /// Scene: layers of the plates' colliders (every collider on them carries a MergePlate).
    engine::LayerMask mergePlateLayerMask;
    /// Scene: layers of the surface on which a held unit is dragged.
    engine::LayerMask holdMask;
    /// Scene: layers of the units' bodies. A press or a drop on the body of a unit standing on the board
    /// counts as one on its plate; empty: plates only.
    engine::LayerMask unitLayerMask;
    /// Scene: height above the board's origin at which a held unit floats, world units.
    float peopleUpCoef = 0.0f;
    /// Scene: smoothing rate of the held unit's movement, 1/s.
    float Sensetivity = 3.0f;
    /// Scene: half-width along x (x) and half-depth along z (y) of the area around the board's world
    /// position in which a held unit moves, world units.
    engine::Vec2 peopleMoveClampValue{0.0f, 0.0f};
    /// Scene: the 9 plates; list order is cell order.
    std::vector<engine::Ref<MergePlate>> plates;
    /// Scene: the effect shown at a merge (a template asset).
    engine::Ref<engine::ParticleEffect> MergeParticleTemplate;

    /// The unit being held, or empty.
    engine::Ref<StickmanMergeController> dragPeople;
    /// The plate the held unit came from.
    engine::Ref<MergePlate> startPlate;
    /// The main camera, looked up on the first frame that needs it.
    engine::Ref<engine::Camera> camera;
    /// The merge effect, made at the first merge and replayed after.
    engine::Ref<engine::ParticleEffect> mergeParticle;

    /// Places a level-0 unit on the first free plate (none when all are taken), then asks the start panel
    /// to re-check its buttons and raises EventManager::OnBuyUnit, free plate or not.
    void BuyUnit();
    /// The Stickman of the unit of every occupied plate, in plate order; the plates keep their units.
    /// Virtual so that a test can stand a crowd of any size on a board of its own.
    std::vector<engine::Ref<Stickman>> GetUnits() const override;
    /// The plate a press at `screen` (pixels) takes: the one whose unit's body the ray meets first (the
    /// held unit is looked through), else the plate the ray meets; null when neither. A unit standing in
    /// front covers the plates behind it, as the player sees it.
    MergePlate* PlateAt(engine::Vec2 screen);

    void Reflect(engine::Fields& fields) override;
    void Validate(engine::ValidationReport& report) const override;
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void InitPlates();
    /// A unit copied from MergeData.Levels[level], in the board's scene; null (logged) without a template.
    StickmanMergeController* CreateUnit(int level);
    bool Cast(engine::Vec2 screen, engine::LayerMask mask, engine::RaycastHit& hit);
    MergePlate* PlateUnderPointer();
    MergePlate* PlateOfBodyAt(engine::Vec2 screen);
    void Hold();
    void Release();
    void Move(MergePlate& temp);
    void Swap(MergePlate& temp);
    void Merge(MergePlate& temp);
    void MoveBack();
    void PlayMergeEffect(engine::Vec3 position);
};

}  // namespace skycrowd
