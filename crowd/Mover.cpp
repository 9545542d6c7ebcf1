#include "crowd/Mover.h"

#include <algorithm>
#include <cmath>

#include "crowd/CrowdHart.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "engine/content/Fields.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"

namespace skycrowd {

void Mover::GameStarted() {
    IsMoving = true;
}

void Mover::FlyStarted() {
    // Every unit's take-off raises this; only the first one counts.
    if (IsMovingFast) return;
    IsMovingFast = true;
    moveDirection.z = FastSpeed;
}

void Mover::MakeSlow() {
    IsMovingFast = false;
    moveDirection.z = SlowSpeed;
    if (SlideController* c = controller.get()) c->CanControl(false);
}

void Mover::MakeFast() {
    IsMovingFast = true;
    moveDirection.z = FastSpeed;
    if (SlideController* c = controller.get()) c->CanControl(true);
}

void Mover::LevelEnd(bool win) {
    SetEnabled(false);
}

namespace {

// The crowd only ever moves forward at one of the two speeds: too slow and it takes for ever to reach the
// boss, and a root far faster than the units can run leaves them behind on the surface.
constexpr engine::Fields::Range kSpeedRange{Mover::kMinSpeed, Mover::kMaxSpeed, " units/s",
                                            "; the crowd would take too long to reach the boss",
                                            ", faster than the units can follow"};

}  // namespace

void Mover::Reflect(engine::Fields& fields) {
    fields.Field("SlowSpeed", SlowSpeed);
    fields.Limit("SlowSpeed", SlowSpeed, kSpeedRange);
    fields.Field("FastSpeed", FastSpeed);
    fields.Limit("FastSpeed", FastSpeed, kSpeedRange);
    fields.Field("Direction", Direction);
    fields.Field("DeltaDirection", DeltaDirection);
    fields.Field("moveDirection", moveDirection);
    fields.Field("targetTransform", targetTransform);
    fields.Field("controller", controller);
    fields.Field("MaxY", MaxY);
    fields.Field("MinY", MinY);
    fields.Field("IsMoving", IsMoving);
    fields.Field("IsMovingFast", IsMovingFast);
    fields.Field("MaxZDistanceFromPlaner", MaxZDistanceFromPlaner);
    fields.Field("MaxYDistanceFromPlaner", MaxYDistanceFromPlaner);
}

void Mover::Awake() {
    if (!targetTransform) targetTransform = &gameObject();
    moveDirection.z = SlowSpeed;
    EventManager::OnGameStarted.Add(this, &Mover::GameStarted);
    EventManager::OnFlyStarted.Add(this, &Mover::FlyStarted);
    if (GameC* game = GameC::Instance()) {
        game_ = game;
        game->OnLevelEnd.Add(this, &Mover::LevelEnd);
    }
    subscribed_ = true;
}

void Mover::Update() {
    if (!IsMoving) return;
    const float dt = engine::Time::deltaTime();
    // A drag of n pixels moves the root as far at 30 fps as at 120: by its path, not by the frame time. As
    // a velocity for this frame it is scaled by 1 at 60 fps (exactly, so that those runs stay as they were).
    const float slide = dt > 0.0f ? kSlideSeconds / dt : 0.0f;
    const engine::Vec3 v = moveDirection + Direction + DeltaDirection * slide;
    sinceSlide_ = DeltaDirection.y != 0.0f ? 0.0f : sinceSlide_ + dt;
    DeltaDirection = engine::Vec3(0.0f);
    engine::Transform& target = targetTransform ? targetTransform->transform() : transform();
    const engine::Vec3 p = target.position();

    // min/max rather than std::clamp: an inverted band is level data, not undefined behaviour.
    float y = std::min(std::max(p.y + v.y * dt, MinY), MaxY);
    float z = p.z + v.z * dt;
    CrowdHart* crowd = CrowdHart::Instance();
    if (Stickman* front = crowd ? crowd->FirstZStickman() : nullptr) {
        const engine::Vec3 f = front->transform().position();
        if (z - f.z > MaxZDistanceFromPlaner)
            z += (f.z + MaxZDistanceFromPlaner - z) * std::min(1.0f, dt * 20.0f);
        // Towards the point above the front unit from either side: a root below gets the larger step. Where
        // the finger has just put the root, or while the crowd is on its way to it, the root stays: after a
        // quick flick the units need a moment to climb, and pulling the root back meanwhile stopped them
        // part way.
        const bool following = front == lastFront_.get() && (y - f.y) * (f.y - lastFrontY_) > 0.0f &&
                               std::abs(f.y - lastFrontY_) > kFollowingSpeed * dt;
        if (std::abs(y - f.y) > MaxYDistanceFromPlaner && !following && sinceSlide_ > kSlideHold)
            y += (f.y + MaxYDistanceFromPlaner - y) * std::min(1.0f, dt * 3.0f);
        lastFront_ = front;
        lastFrontY_ = f.y;
    }

    EventManager::UnitVelovityChanged(std::abs(p.y - y) / 5.0f);
    // An empty band would report NaN to every trail; it reads as the bottom instead.
    const float band = MaxY - MinY;
    EventManager::UnitHeightChanged(band > 0.0f ? (y - MinY) / band : 0.0f);
    target.SetPosition({p.x + v.x * dt, y, z});
}

void Mover::OnDestroy() {
    if (!subscribed_) return;
    EventManager::OnGameStarted.Remove(this, &Mover::GameStarted);
    EventManager::OnFlyStarted.Remove(this, &Mover::FlyStarted);
    if (GameC* game = game_.get()) game->OnLevelEnd.Remove(this, &Mover::LevelEnd);
    subscribed_ = false;
}

void Mover::Validate(engine::ValidationReport& r) const {
    // The slide keeps the root between the two heights; an empty or inverted band pins it.
    if (!(MaxY > MinY))
        r.Fault(*this, "MaxY",
                engine::ValidationReport::Number(MaxY) + " is not above MinY (" +
                    engine::ValidationReport::Number(MinY) + ")");
    // A negative lead pulls the root behind the front unit every frame: the crowd chases itself backwards.
    if (MaxZDistanceFromPlaner < 0.0f)
        r.Fault(*this, "MaxZDistanceFromPlaner",
                engine::ValidationReport::Number(MaxZDistanceFromPlaner) + " is below 0");
    if (MaxYDistanceFromPlaner < 0.0f)
        r.Fault(*this, "MaxYDistanceFromPlaner",
                engine::ValidationReport::Number(MaxYDistanceFromPlaner) + " is below 0");
}

}  // namespace skycrowd
