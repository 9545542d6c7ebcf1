/*
 * Runs the drag, swap, merge and purchase logic of the board, and rebuilds the board from the save
 * record when a level scene starts. Awake numbers the plates, then Start restores their units and
 * hands the board to the start panel. After that Update turns the pointer into a small state
 * machine: a press sets dragPeople and startPlate, holding moves the unit, and a release picks one
 * outcome. The plates own the truth about who stands where, and each change through them also
 * writes a save cell. During a drag the start plate still refers to the held unit, so its cell
 * stays valid until the drop.
 */
#include "merge/MergeManager.h"

#include <algorithm>
#include <string>

#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/camera/Camera.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/input/Pointer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "merge/MergeData.h"
#include "merge/MergePlate.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void MergeManager::Reflect(engine::Fields& f) {
    f.Field("mergePlateLayerMask", mergePlateLayerMask);
    f.Field("holdMask", holdMask);
    f.Field("unitLayerMask", unitLayerMask);
    f.Field("peopleUpCoef", peopleUpCoef);
    f.Field("Sensetivity", Sensetivity);
    f.Field("peopleMoveClampValue", peopleMoveClampValue);
    f.Field("plates", plates);
    f.Field("MergeParticleTemplate", MergeParticleTemplate);
}

void MergeManager::Awake() {
    // Each plate reads and writes the save cell of its plateIndex, so the numbers must be in place
    // before Start restores units. An empty entry still uses up its number: in {A, empty, B} plate
    // B gets cell 2.
    for (std::size_t i = 0; i < plates.size(); ++i)
        if (MergePlate* plate = plates[i].get()) plate->plateIndex = int(i);
    if (plates.size() != 9)
        engine::Log::Warning("MergeManager '" + gameObject().name() + "': " + std::to_string(plates.size()) +
                             " plates; the board is made for 9");
}

void MergeManager::Start() {
    // Groups the cell writes made below, such as the one for the starting unit.
    const SaveScope restore;
    InitPlates();
    bool any = false;
    for (const auto& p : plates)
        if (p && p->currentStickman) any = true;
    // A new save, or a board emptied in any way, starts with one level-0 unit on the first plate.
    if (!any && !plates.empty() && plates[0]) {
        if (StickmanMergeController* unit = CreateUnit(0)) plates[0]->GetBoughtUnit(unit);
    }
    // Comes last because InitLevel checks at once for a free plate, and that check needs the
    // restored board.
    if (StartGameUI* ui = StartGameUI::Instance()) ui->InitLevel(this);
}

// Empty cells (-1) are skipped here because Init expects a stored level of at least 0 and does not
// test for it.
void MergeManager::InitPlates() {
    for (const auto& p : plates)
        if (MergePlate* plate = p.get())
            if (MergePlate::StoredCell(plate->plateIndex) >= 0) plate->Init();
}

StickmanMergeController* MergeManager::CreateUnit(int level) {
    GameC* game = GameC::Instance();
    MergeData* data = game ? game->MergeData.get() : nullptr;
    StickmanMergeController* prototype = data ? data->Level(level) : nullptr;
    if (!prototype) {
        engine::Log::Error("MergeManager '" + gameObject().name() + "': no unit template for merge level " +
                           std::to_string(level) + " in GameC's MergeData");
        return nullptr;
    }
    StickmanMergeController* unit = engine::Instantiate(*prototype);
    if (!unit) return nullptr;
    // The copy must belong to the board's scene, like the units that MergePlate::Init restores.
    world().MoveToScene(&unit->gameObject(), gameObject().scene());
    return unit;
}

// A unit without a Stickman is left out, so the list can be shorter than the number of occupied
// plates and its positions are not plate indexes.
std::vector<engine::Ref<Stickman>> MergeManager::GetUnits() const {
    std::vector<engine::Ref<Stickman>> units;
    for (const auto& p : plates)
        if (MergePlate* plate = p.get())
            if (StickmanMergeController* unit = plate->CurrentStickman())
                if (unit->stickman) units.push_back(unit->stickman);
    return units;
}

void MergeManager::BuyUnit() {
    for (const auto& p : plates) {
        MergePlate* plate = p.get();
        if (!plate || plate->currentStickman) continue;
        if (StickmanMergeController* unit = CreateUnit(0)) plate->GetBoughtUnit(unit);
        // Stops at the first free plate even when no unit could be created, so one purchase never
        // tries a second plate.
        break;
    }
    // Runs after the plate is filled: if that was the last free one, the buy button must go off
    // now.
    if (StartGameUI* ui = StartGameUI::Instance()) ui->CheckMergePlates();
    EventManager::BuyUnit();
}

void MergeManager::Update() {
    // Skips the whole pointer handling, so a drag can neither start nor end during the tutorial.
    if (GameC* game = GameC::Instance(); game && game->InMergeTutorial) return;
    // The first matching case only: a press, a hold, or a release.
    if (engine::Pointer::GetDown()) {
        MergePlate* plate = PlateUnderPointer();
        if (plate && plate->currentStickman) {
            // Only the references are set; the plate keeps its currentStickman. Release relies on
            // this to recognise a drop on the start plate, and GetUnits still counts the held
            // unit.
            dragPeople = plate->currentStickman;
            startPlate = plate;
        }
    } else if (engine::Pointer::Held()) {
        Hold();
    } else if (engine::Pointer::GetUp() && dragPeople) {
        Release();
    }
}

// Returns false without a camera or a hit, and callers must not read the hit then. The ray starts
// at the camera's position and takes only its direction from the screen point.
bool MergeManager::Cast(engine::Vec2 screen, engine::LayerMask mask, engine::RaycastHit& hit) {
    if (!camera) camera = engine::Camera::main();
    engine::Camera* cam = camera.get();
    if (!cam) return false;
    const engine::Ray ray = cam->ScreenPointToRay(screen);
    return engine::Physics::Raycast(world(), cam->transform().position(), ray.direction,
                                    engine::Physics::kMaxRayDistance, mask, hit);
}

MergePlate* MergeManager::PlateUnderPointer() {
    return PlateAt(engine::Pointer::position());
}

// Bodies come before plates. With unitLayerMask empty, or no board unit under the point, the plate
// layers decide alone.
MergePlate* MergeManager::PlateAt(engine::Vec2 screen) {
    if (MergePlate* plate = PlateOfBodyAt(screen)) return plate;
    engine::RaycastHit hit;
    if (!Cast(screen, mergePlateLayerMask, hit) || !hit.collider) return nullptr;
    // Looks only on the collider's own object, not its parents, so a plate's collider has to sit
    // on the same object as its MergePlate.
    return hit.collider->gameObject().GetComponent<MergePlate>();
}

MergePlate* MergeManager::PlateOfBodyAt(engine::Vec2 screen) {
    // A unit stands up out of its plate: a finger on its head is over the plate behind it.
    if (unitLayerMask.value == 0) return nullptr;
    if (!camera) camera = engine::Camera::main();
    engine::Camera* cam = camera.get();
    if (!cam) return nullptr;
    engine::Vec3 origin = cam->transform().position();
    const engine::Vec3 direction = cam->ScreenPointToRay(screen).direction;
    // The held unit floats under the finger, and other things may share the layer: the ray looks through
    // them (a ray that starts inside a collider does not meet it again).
    for (int looks = 0; looks < 4; ++looks) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(world(), origin, direction, engine::Physics::kMaxRayDistance,
                                      unitLayerMask, hit) ||
            !hit.collider)
            return nullptr;
        auto* unit = hit.collider->gameObject().GetComponentInParent<StickmanMergeController>();
        // Units in the run (and the copies that join it) keep their plates but are not on the board.
        const Stickman* body = unit ? unit->stickman.get() : nullptr;
        // The held unit must be skipped: it still belongs to its start plate, so every drop under
        // the finger would otherwise count as a drop back there.
        if (unit && unit != dragPeople.get() && !(body && body->IsGameStarted()))
            for (const auto& p : plates)
                if (MergePlate* plate = p.get(); plate && plate->CurrentStickman() == unit) return plate;
        // Restarts a little beyond the hit point, inside the collider just met, so the next look
        // finds what lies behind it.
        origin = hit.point + direction * 1e-3f;
    }
    return nullptr;
}

void MergeManager::Hold() {
    // The ray's hit only matters for a held unit; without one (all through the run) nothing is cast.
    StickmanMergeController* unit = dragPeople.get();
    if (!unit) return;
    engine::RaycastHit hit;
    if (!Cast(engine::Pointer::position(), holdMask, hit)) return;
    const engine::Vec3 board = transform().position();
    // With the board at x = 2 and a clamp value of 3, a hit at x = 7 gives a target of x = 5. The
    // height ignores the hit and stays at the board's height plus peopleUpCoef. Clamp values must
    // not be negative, since std::clamp needs its lower bound to be no greater than its upper one.
    const engine::Vec3 target{
        std::clamp(hit.point.x, board.x - peopleMoveClampValue.x, board.x + peopleMoveClampValue.x),
        board.y + peopleUpCoef,
        std::clamp(hit.point.z, board.z - peopleMoveClampValue.y, board.z + peopleMoveClampValue.y)};
    // The share of the remaining distance covered in this frame: 0.02 s at a rate of 3 gives 0.06.
    // The cap at 1 keeps a long frame, such as 0.5 s giving 1.5, from throwing the unit past its
    // target.
    const float k = std::clamp(world().deltaTime() * Sensetivity, 0.0f, 1.0f);
    const engine::Vec3 position = unit->transform().position();
    unit->transform().SetPosition(position + (target - position) * k);
}

// Called only while a unit is held, so held is not null below. Each outcome ends by clearing
// dragPeople, which returns the board to idle.
void MergeManager::Release() {
    const SaveScope drop;  // a move, swap or merge rewrites two cells: one write holds both
    MergePlate* temp = PlateUnderPointer();
    if (!temp) {
        MoveBack();
        return;
    }
    StickmanMergeController* held = dragPeople.get();
    StickmanMergeController* other = temp->CurrentStickman();
    GameC* game = GameC::Instance();
    MergeData* data = game ? game->MergeData.get() : nullptr;
    const int levels = data ? int(data->Levels.size()) : 0;
    // The second test covers a drop on the start plate, which still refers to the held unit. It
    // must come before the level test, or the unit would be merged with itself.
    if (!other || other == held)
        Move(*temp);
    else if (other->Index == held->Index && held->Index + 1 < levels)
        Merge(*temp);
    else
        Swap(*temp);
}

void MergeManager::Move(MergePlate& temp) {
    // The old plate is cleared before the new one is filled. When both are the same plate, the
    // reverse order would leave it empty and store -1 for a unit that is still there.
    if (MergePlate* from = startPlate.get()) from->CurrentStickman(nullptr);
    temp.SetPeople(dragPeople.get());
    dragPeople.reset();
}

void MergeManager::Swap(MergePlate& temp) {
    // Must be read first: SetPeople on the next line replaces the plate's reference, and the other
    // unit would be lost to the swap.
    StickmanMergeController* other = temp.CurrentStickman();
    temp.SetPeople(dragPeople.get());
    if (MergePlate* from = startPlate.get()) from->SetPeople(other);
    dragPeople.reset();
}

void MergeManager::Merge(MergePlate& temp) {
    StickmanMergeController* target = temp.CurrentStickman();
    // Taken before the destruction below. Release has already made sure that this level exists in
    // the list.
    const int nextLevel = target->Index + 1;
    // Destruction takes effect at the end of the frame; both units stay readable until then.
    world().Destroy(&target->gameObject());
    if (StickmanMergeController* held = dragPeople.get()) world().Destroy(&held->gameObject());
    if (StickmanMergeController* unit = CreateUnit(nextLevel)) {
        // Replaces the reference to the destroyed target and stores the new level in the same
        // call. The unit stands on the plate at once, so its position is right for the effect on
        // the next line.
        temp.GetBoughtUnit(unit);
        PlayMergeEffect(unit->transform().position());
    } else {
        temp.CurrentStickman(nullptr);
    }
    // Release sends a drop on the start plate to Move, so this is a different plate from temp and
    // the merged unit is not cleared.
    if (MergePlate* from = startPlate.get()) from->CurrentStickman(nullptr);
    dragPeople.reset();
    // A merge always frees the start plate, so a full board may allow buying again.
    if (StartGameUI* ui = StartGameUI::Instance()) ui->CheckMergePlates();
    EventManager::MergedUnit();
}

void MergeManager::PlayMergeEffect(engine::Vec3 position) {
    // One effect object serves later merges too: it is moved and played again instead of creating
    // another.
    if (engine::ParticleEffect* effect = mergeParticle.get()) {
        effect->transform().SetPosition(position);
        effect->Play();
        return;
    }
    const engine::ParticleEffect* prototype = MergeParticleTemplate.get();
    if (!prototype) return;
    engine::ParticleEffect* effect =
        engine::Instantiate(*prototype, position, engine::EulerToQuat({-90.0f, 0.0f, 0.0f}), &transform());
    if (!effect) return;
    // The effect plays as it is created, whether or not its template plays on awake.
    if (!effect->isPlaying()) effect->Play();
    mergeParticle = effect;
}

void MergeManager::MoveBack() {
    // The cell was not cleared during the drag, so this stores the same level again; the visible
    // result is the glide home.
    if (MergePlate* from = startPlate.get()) from->SetPeople(dragPeople.get());
    dragPeople.reset();
}

void MergeManager::Validate(engine::ValidationReport& r) const {
    if (plates.size() != 9) r.Fault(*this, "plates", "needs 9 plates, has " + std::to_string(plates.size()));
    for (std::size_t i = 0; i < plates.size(); ++i) {
        const std::string field = "plates[" + std::to_string(i) + "]";
        const MergePlate* plate = plates[i].get();
        if (!plate) {
            r.Fault(*this, field, "no plate");
            continue;
        }
        // The pointer finds a plate by a ray against mergePlateLayerMask.
        const engine::GameObject& go = plate->gameObject();
        // Collects colliders from the plate's own object only, matching PlateAt, which looks for
        // the MergePlate on the object whose collider was hit.
        const auto colliders = go.GetComponents<engine::Collider>();
        if (colliders.empty())
            r.Fault(*this, field, "plate '" + go.name() + "' has no collider; the pointer cannot find it");
        else if (!mergePlateLayerMask.Contains(go.layer()))
            r.Fault(*this, field,
                    "plate '" + go.name() + "' is on layer " + std::to_string(go.layer()) +
                        ", outside mergePlateLayerMask; the pointer cannot find it");
    }
}

}  // namespace skycrowd
