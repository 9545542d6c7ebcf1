/*
 * Keeps the ordered list of the player's units and turns changes to it into a count event, a
 * filling event and new per-unit tuning. StartGame fills the list from the merge board; later
 * arrivals, cloned ones included, go through ListChanged, and deaths go through DeleteStickman.
 * The front-unit search, the cloning and the boss-fight taps are routines spread over frames, so
 * the list can change between their steps. Start has to subscribe before the game-start event is
 * raised, or the run has no units.
 */
#include "crowd/CrowdHart.h"

#include "engine/core/Trace.h"

#include <algorithm>
#include <cmath>

#include "crowd/IEnemyGroup.h"
#include "crowd/ITrigger.h"
#include "crowd/IUnitWorth.h"
#include "crowd/Mover.h"
#include "crowd/Stickman.h"
#include "engine/content/Fields.h"
#include "engine/content/Instantiate.h"
#include "engine/input/Pointer.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "services/TapticController.h"

namespace skycrowd {

namespace {
engine::Ref<CrowdHart> instance;
}

CrowdHart* CrowdHart::Instance() {
    return instance.get();
}

// Skips entries whose object is gone, so the result can come from a later index until the next
// Prune.
Stickman* CrowdHart::FirstStickman() const {
    // The boss kicks whoever is first; an empty crowd (or one whose first object vanished) has nobody.
    for (const auto& s : stickmen)
        if (Stickman* unit = s.get()) return unit;
    return nullptr;
}

// Returns the cached result of the last search, which may be up to about 0.1 s old. The count
// check is needed because a search over an empty list leaves the cached unit in place.
Stickman* CrowdHart::FirstZStickman() const {
    return Count() > 0 ? firstZStickman.get() : nullptr;
}

// Counts only references that still resolve, so between two calls of Prune the result can be
// smaller than stickmen.size().
int CrowdHart::Count() const {
    return int(std::count_if(stickmen.begin(), stickmen.end(),
                             [](const engine::Ref<Stickman>& s) { return bool(s); }));
}

void CrowdHart::RaiseCountChanged() {
    const int count = Count();
    // The count after every change, so a trace shows what each gate and fight did to the crowd.
    engine::Trace::Emit("OnStickmanCountChanged", count);
    OnStickmanCountChanged.Raise(count);
}

// The order matters: the copies have to be in the list before the count is raised and before the
// per-index values are given out, otherwise both would describe the board's units alone. Without a
// board the list becomes empty, whatever the scene had put in it.
void CrowdHart::StartGame() {
    const IUnitSource* board = UnitSource();
    stickmen = board ? board->GetUnits() : std::vector<engine::Ref<Stickman>>{};
    JoinWorth();
    RaiseCountChanged();
    InitStickmans();
    SetPositions();
    StartRoutine(FindFirstZStickmanRoutine());
}

const IUnitSource* CrowdHart::UnitSource() const {
    return dynamic_cast<const IUnitSource*>(engine::Object::Find(mergeManager.id()));
}

void CrowdHart::JoinWorth() {
    // A merged unit is worth the units it was made from: each brings copies of itself, right behind it in
    // the list, up to the crowd's maximum. The copies stand around it on the run-up and run with the crowd.
    constexpr float kSpacing = 0.45f;  // about a body's width
    const auto board = stickmen;
    std::vector<engine::Ref<Stickman>> crowd;
    // Room left for copies after every board unit has its place. With a maximum of 40 and three
    // units worth 4, 1 and 2, room is 37, the copies number 3, 0 and 1, and the crowd starts with
    // 7. If the board alone exceeds the maximum, room is negative, no copy is made and all board
    // units stay.
    int room = maxStickmansCount - int(board.size());
    for (const auto& s : board) {
        Stickman* unit = s.get();
        if (!unit) continue;
        crowd.push_back(s);
        const auto* merged = unit->gameObject().GetComponent<IUnitWorth>();
        const int copies = std::min(room, merged ? merged->Worth() - 1 : 0);
        const engine::Transform& at = unit->transform();
        for (int k = 0; k < copies; ++k) {
            const float angle = 2.399963f * float(k);  // the golden angle: a ring that never overlaps itself
            // The radius grows with the square root of the copy's number, which keeps the density
            // even: copy 0 stands 0.45 from the unit, copy 3 stands 0.9 from it.
            const float radius = kSpacing * std::sqrt(float(k + 1));
            const engine::Vec3 offset(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
            Stickman* copy = engine::Instantiate(*unit, at.position() + offset, at.rotation());
            if (!copy) continue;
            world().MoveToScene(&copy->gameObject(), gameObject().scene());
            // The start of the run is being raised: a copy made now is not among its listeners.
            copy->GameStarted();
            crowd.emplace_back(copy);
            --room;
        }
    }
    stickmen = std::move(crowd);
}

// Does not check maxStickmansCount; only JoinWorth and Clonning respect the cap. A null unit adds
// nothing, but the list is still refreshed and the events are raised.
void CrowdHart::AddNewStickman(Stickman* newStickman) {
    if (newStickman) stickmen.emplace_back(newStickman);
    ListChanged();
}

void CrowdHart::AddNewStickmans(const std::vector<Stickman*>& newStickmans) {
    for (Stickman* s : newStickmans)
        if (s) stickmen.emplace_back(s);
    ListChanged();
}

void CrowdHart::CloneAll(int Multiplier) {
    StartRoutine(Clonning(Multiplier));
}

// Listeners hear the new count before the level can end. The null test beside the search is needed
// because a null argument would match the first entry whose object is gone.
void CrowdHart::DeleteStickman(Stickman* stickman) {
    auto it = std::find_if(stickmen.begin(), stickmen.end(),
                           [stickman](const engine::Ref<Stickman>& s) { return s.get() == stickman; });
    // A copy that dies before its cloning routine ends was never in the list.
    if (!stickman || it == stickmen.end()) return;
    stickmen.erase(it);
    Prune();
    RaiseCountChanged();
    // During a boss fight the survivors keep the values of their old index, and no filling event
    // is raised for the death.
    if (!bossfightStarted) {
        InitStickmans();
        SetPositions();
    }
    if (stickmen.empty() && GameC::isGameActive) {
        if (GameC* game = GameC::Instance()) game->LevelEnd(false);
        return;
    }
    // Replaces a dead front unit at once instead of leaving the cached reference stale until the
    // routine's next search.
    if (firstZStickman.get() == stickman) FindFirstZStickman();
}

// The group starts first, then the mover slows, then the units join. Without a mover the fight
// still runs, but nothing is subscribed to its end.
void CrowdHart::StartFight(IEnemyGroup* enemyGroup) {
    if (!enemyGroup) return;
    enemyGroup->StartFight();
    if (Mover* m = mover.get()) {
        m->MakeSlow();
        enemyGroup->OnFightEndedEvent().Add(m, &Mover::MakeFast);
        // Remembered so that OnDestroy can take the mover's callback off the group again; entries
        // stay until then.
        fights_.emplace_back(enemyGroup);
    }
    const auto units = stickmen;  // a unit may die while joining
    for (const auto& s : units)
        if (Stickman* unit = s.get()) unit->StartFight(enemyGroup);
}

// Each value moves linearly with the index and stops at its bound. With the default acceleration
// settings, indices 0 to 4 get 5, 4, 3, 2 and 1, and every later unit gets 1. Pruning first is
// required: the loop dereferences entries without a check, and the filling uses the list's size as
// the unit count.
void CrowdHart::InitStickmans() {
    Prune();
    for (std::size_t index = 0; index < stickmen.size(); ++index) {
        Stickman& s = *stickmen[index];
        const float i = float(index);
        s.MaxAgentSpeed = std::max(MinimumSpeed, MaximumSpeed - SpeedLosePerIndex * i);
        s.MaxSlowDistance =
            std::min(MaximumSlowingRadius, StartSlowDistance + SlowingRadiusIncreasePerIndex * i);
        s.MinSlowDistance = s.MaxSlowDistance - DeltaBetweenMaxAndMin;
        if (engine::NavAgent* a = s.Agent()) {
            a->acceleration =
                std::max(MinimumAcceleration, MaximumAcceleration - AccelerationLosingPerIndex * i);
            a->angularSpeed =
                std::max(MinimumAngularSpeed, MaximumAngularSpeed - AngularSpeedLosePerIndex * i);
        }
        s.Parent = this;
    }
    LockX();
    // 10 units with a maximum of 40 give 0.25. The value is not clamped, so it passes 1 when
    // AddNewStickman or AddNewStickmans takes the crowd over the maximum.
    EventManager::UnitFillingChanged(float(stickmen.size()) / float(maxStickmansCount));
}

void CrowdHart::SetPositions() {
    for (const auto& s : stickmen)
        if (Stickman* unit = s.get()) unit->DeltaPos = engine::Vec3(0.0f);
    LockX();
}

// An offset of x -3, y 2 becomes x 0, y -3, while x 2, y -3 becomes x 0, y -3 as well. On equal
// magnitudes y keeps its own value and sign.
void CrowdHart::LockX() {
    for (const auto& s : stickmen) {
        Stickman* unit = s.get();
        if (!unit) continue;
        engine::Vec3& d = unit->DeltaPos;
        if (std::abs(d.x) > std::abs(d.y)) d.y = d.x;
        d.x = 0.0f;
    }
}

void CrowdHart::LockY() {
    for (const auto& s : stickmen) {
        Stickman* unit = s.get();
        if (!unit) continue;
        engine::Vec3& d = unit->DeltaPos;
        if (std::abs(d.y) > std::abs(d.x)) d.x = d.y;
        d.y = 0.0f;
    }
}

// Looks at every unit because list order says nothing about position. If no unit is found, the
// previous result is kept.
void CrowdHart::FindFirstZStickman() {
    Stickman* candidate = nullptr;
    for (const auto& s : stickmen) {
        Stickman* unit = s.get();
        if (!unit) continue;
        // Strictly greater: ties keep the earlier index.
        if (!candidate || candidate->transform().position().z < unit->transform().position().z)
            candidate = unit;
    }
    if (candidate) firstZStickman = candidate;
}

// The guard keeps a repeated event from starting a second haptics routine beside the first.
void CrowdHart::BossfightStarted() {
    if (bossfightStarted) return;
    bossfightStarted = true;
    StartRoutine(TapticWhileBossfight());
}

// Ignores the result of the level. Lowering the flag also ends TapticWhileBossfight at its next
// check.
void CrowdHart::BossfightEnded(bool _) {
    bossfightStarted = false;
}

void CrowdHart::Validate(engine::ValidationReport& r) const {
    // A crowd in a template gets its board from the scene that places it.
    if (r.wholeScene() && !UnitSource())
        r.Fault(*this, "mergeManager", "empty; the crowd takes its first units from the merge board");
}

namespace {

// What a scene may give the crowd: each unit runs at its speed towards the front, so a crawl or a crowd of
// millions never reaches the boss.
constexpr double kMaxCrowd = 1000;
constexpr engine::Fields::Range kUnitSpeed{1.0, 200.0, " units/s", "; the units would never catch up"};
constexpr engine::Fields::Range kUnitAcceleration{1.0, 10000.0, " units/s²",
                                                  "; the units would never speed up"};
constexpr engine::Fields::Range kUnitTurn{1.0, 100000.0, " degrees/s", "; the units would never turn"};
// The lower end of 1 matters because InitStickmans divides by the maximum count.
constexpr engine::Fields::Range kCrowdSize{1.0, kMaxCrowd, " units"};
constexpr engine::Fields::Range kGoToBoss{0.0, 30.0, " s"};

}  // namespace

// Speeds, accelerations, turning speeds, the glide time and the crowd size have limits; the
// per-index steps and the slowing distances have none.
void CrowdHart::Reflect(engine::Fields& fields) {
    fields.Field("SpeedLosePerIndex", SpeedLosePerIndex);
    fields.Field("MaximumSpeed", MaximumSpeed);
    fields.Limit("MaximumSpeed", MaximumSpeed, kUnitSpeed);
    fields.Field("MinimumSpeed", MinimumSpeed);
    fields.Limit("MinimumSpeed", MinimumSpeed, kUnitSpeed);
    fields.Field("AccelerationLosingPerIndex", AccelerationLosingPerIndex);
    fields.Field("MaximumAcceleration", MaximumAcceleration);
    fields.Limit("MaximumAcceleration", MaximumAcceleration, kUnitAcceleration);
    fields.Field("MinimumAcceleration", MinimumAcceleration);
    fields.Limit("MinimumAcceleration", MinimumAcceleration, kUnitAcceleration);
    fields.Field("SlowingRadiusIncreasePerIndex", SlowingRadiusIncreasePerIndex);
    fields.Field("MaximumSlowingRadius", MaximumSlowingRadius);
    fields.Field("StartSlowDistance", StartSlowDistance);
    fields.Field("DeltaBetweenMaxAndMin", DeltaBetweenMaxAndMin);
    fields.Field("AngularSpeedLosePerIndex", AngularSpeedLosePerIndex);
    fields.Field("MaximumAngularSpeed", MaximumAngularSpeed);
    fields.Limit("MaximumAngularSpeed", MaximumAngularSpeed, kUnitTurn);
    fields.Field("MinimumAngularSpeed", MinimumAngularSpeed);
    fields.Limit("MinimumAngularSpeed", MinimumAngularSpeed, kUnitTurn);
    fields.Field("finalBossYValue", finalBossYValue);
    fields.Field("goToBossfightDuration", goToBossfightDuration);
    fields.Limit("goToBossfightDuration", goToBossfightDuration, kGoToBoss);
    fields.Field("goToBossfightCurve", goToBossfightCurve);
    fields.Field("mergeManager", mergeManager);
    fields.Field("maxStickmansCount", maxStickmansCount);
    fields.Limit("maxStickmansCount", maxStickmansCount, kCrowdSize);
    fields.Field("stickmen", stickmen);
}

void CrowdHart::Awake() {
    instance = this;
}

void CrowdHart::Start() {
    mover = gameObject().GetComponent<Mover>();
    EventManager::OnGameStarted.Add(this, &CrowdHart::StartGame);
    EventManager::OnBossfightStarted.Add(this, &CrowdHart::BossfightStarted);
    if (GameC* game = GameC::Instance()) {
        // Kept so that OnDestroy unsubscribes from this same object, even if GameC::Instance()
        // returns another one by then.
        game_ = game;
        game->OnLevelEnd.Add(this, &CrowdHart::BossfightEnded);
    }
    subscribed_ = true;
}

// The flag covers a crowd destroyed before Start ran, which has no subscriptions to remove.
void CrowdHart::OnDestroy() {
    if (subscribed_) {
        EventManager::OnGameStarted.Remove(this, &CrowdHart::StartGame);
        EventManager::OnBossfightStarted.Remove(this, &CrowdHart::BossfightStarted);
        if (GameC* game = game_.get()) game->OnLevelEnd.Remove(this, &CrowdHart::BossfightEnded);
        subscribed_ = false;
    }
    // The mover dies with this object; a group that outlives it must not call it.
    if (Mover* m = mover.get())
        for (const auto& g : fights_)
            if (IEnemyGroup* group = g.get()) group->OnFightEndedEvent().Remove(m, &Mover::MakeFast);
    fights_.clear();
    // A newer crowd may already have registered itself in Awake; its registration must survive the
    // end of this one.
    if (instance.get() == this) instance.reset();
}

void CrowdHart::OnTriggerEnter(engine::Collider& other) {
    ITrigger* trigger = other.gameObject().GetComponentInParent<ITrigger>();
    if (!trigger) return;
    switch (trigger->TriggerType()) {
        case skycrowd::TriggerType::EndFly:
            EventManager::FlyEnded();
            break;
        case skycrowd::TriggerType::LoseControl: {
            EventManager::ControlLosed();
            // Only the height is tweened, so movement along the other axes is left to others. An
            // empty curve leaves the tween's own default ease.
            engine::Tween glide = engine::Tweens::MoveY(transform(), finalBossYValue, goToBossfightDuration);
            if (!goToBossfightCurve.empty()) glide.SetEase(goToBossfightCurve);
            break;
        }
        default:
            break;
    }
}

// Ends for good at the first check that finds the component disabled; only StartGame starts it.
engine::Routine CrowdHart::FindFirstZStickmanRoutine() {
    while (enabled()) {
        if (!stickmen.empty()) FindFirstZStickman();
        co_await engine::WaitSeconds(0.1);
    }
}

// With 10 units, a multiplier of 3 and a maximum of 40, two passes add 10 copies each and the
// crowd ends at 30. With a maximum of 25, room is 15, so the second pass stops after 5. A
// multiplier of 1 or less makes no pass, yet the event and the list refresh still follow.
engine::Routine CrowdHart::Clonning(int Multiplier) {
    const int passes = Multiplier - 1;
    // Measured once, before the first wait; units that die or join during the passes do not change
    // it.
    const int room = maxStickmansCount - Count();
    std::vector<engine::Ref<Stickman>> newStickmen;
    for (int pass = 0; pass < passes; ++pass) {
        co_await engine::NextFrame();
        // Skips the copying but not the frame wait, so the event below comes after the same number
        // of frames whether or not the crowd is full.
        if (int(newStickmen.size()) >= room) continue;  // a full crowd's passes copy nothing
        // Copies join only at the end, so each pass copies the crowd of that moment.
        const auto crowd = stickmen;
        for (const auto& s : crowd) {
            if (int(newStickmen.size()) >= room) break;
            Stickman* source = s.get();
            if (!source) continue;
            Stickman* front = FirstZStickman();
            const engine::Transform& at = front ? front->transform() : source->transform();
            Stickman* copy = engine::Instantiate(*source, at.position(), at.rotation());
            if (!copy) continue;
            newStickmen.emplace_back(copy);
            copy->StartGame();
            world().MoveToScene(&copy->gameObject(), gameObject().scene());
            copy->InitSpawned();
        }
    }
    // Raised before the copies join, so a listener that reads the list here still sees the crowd
    // without them.
    EventManager::Multiplie();
    // A copy that died meanwhile never joins: its death found it outside the list.
    for (const auto& s : newStickmen)
        if (Stickman* copy = s.get(); copy && copy->IsAlive) stickmen.push_back(s);
    ListChanged();
}

engine::Routine CrowdHart::TapticWhileBossfight() {
    while (bossfightStarted) {
        if (engine::Pointer::GetDown()) TapticController::AddTaptic(TapticPower::Light);
        co_await engine::NextFrame();
    }
}

// The count goes out before the per-index values are renewed, so its listeners see the new list
// with the old tuning. Unlike a death, an arrival retunes the crowd during a boss fight too.
void CrowdHart::ListChanged() {
    Prune();
    RaiseCountChanged();
    InitStickmans();
    SetPositions();
}

void CrowdHart::Prune() {
    // A unit whose object went away without dying (an unload) is no longer part of the crowd.
    std::erase_if(stickmen, [](const engine::Ref<Stickman>& s) { return !s; });
}

}  // namespace skycrowd
