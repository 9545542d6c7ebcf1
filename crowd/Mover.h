#pragma once
// Mover: moves the crowd root forward (slow before the flight and in fights, fast in flight) and up and
// down by the steering's input, keeping it near the crowd's front unit.
//
// Every Update while IsMoving (dt the frame time, p the target's world position, f the front unit's):
//   1. v = moveDirection + Direction + DeltaDirection · kSlideSeconds / dt; DeltaDirection is reset
//   2. y = clamp(p.y + v.y·dt, MinY, MaxY); z = p.z + v.z·dt
//   3. with a front unit: z more than MaxZDistanceFromPlaner ahead of f is pulled towards that distance
//      by min(1, 20·dt); y more than MaxYDistanceFromPlaner from f.y is pulled towards the point that far
//      above f by min(1, 3·dt) (this may leave [MinY, MaxY]), unless the slide moved the root in the last
//      kSlideHold seconds or the front unit is on its way to the root (it moved towards it since the
//      last frame at kFollowingSpeed or more)
//   4. raises EventManager::UnitVelovityChanged(|p.y − y| / 5) and UnitHeightChanged((y − MinY) / (MaxY −
//   MinY))
//   5. the target moves to (p.x + v.x·dt, y, z)
// The slide's input is a distance, not a speed: the pixels of a drag move the root by as much as they did
// in one frame at 60 fps, whatever the frame rate, so one finger path gives one flight.
// Idle → slow (OnGameStarted) → fast (first OnFlyStarted; slow in fights, fast after) → disabled at
// GameC::OnLevelEnd.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class GameC;
class SlideController;
class Stickman;

class Mover : public engine::Component {
  public:
    ENGINE_COMPONENT(Mover)

    /// The fastest forward speed a scene may give (units/s); the units run at about 24 at most.
    static constexpr float kMaxSpeed = 100.0f;
    /// The slowest (units/s): a track of 400 units at it still ends within about three minutes.
    static constexpr float kMinSpeed = 2.0f;
    /// The frame time against which DeltaDirection's input is measured (s): 60 fps, where it is a velocity
    /// for that one frame.
    static constexpr float kSlideSeconds = 1.0f / 60.0f;
    /// Vertical speed of the front unit towards the root above which the root is not pulled back (units/s).
    static constexpr float kFollowingSpeed = 1.0f;
    /// How long the root stays where a slide put it before it may be pulled back (s): about the time the
    /// units take to cross the band.
    static constexpr float kSlideHold = 1.0f;
    /// Scene: forward speed before the flight and during fights, units/s. [Limit: kMinSpeed..kMaxSpeed]
    float SlowSpeed = 3.5f;
    /// Scene: forward speed in flight, units/s. [Limit: kMinSpeed..kMaxSpeed]
    float FastSpeed = 15.0f;
    /// A steady velocity added to the movement, units/s; TapController writes its y.
    engine::Vec3 Direction{0.0f};
    /// Input accumulated since the last frame, consumed and reset every frame: moves the root by
    /// DeltaDirection · kSlideSeconds units (units/s for one frame at 60 fps), whatever the frame time.
    engine::Vec3 DeltaDirection{0.0f};
    /// The base velocity; its z is the current forward speed, units/s.
    engine::Vec3 moveDirection{0.0f, 0.0f, 1.0f};
    /// Scene: the object moved; this mover's own object when empty.
    engine::Ref<engine::GameObject> targetTransform;
    /// Scene: the steering that fights switch off and on.
    engine::Ref<SlideController> controller;
    /// Scene: the band of the root's height, units. [Limit: MaxY > MinY]
    float MaxY = 0.0f;
    float MinY = 0.0f;
    bool IsMoving = false;
    bool IsMovingFast = false;
    /// Scene: how far the root may run ahead of the front unit along z, units.
    float MaxZDistanceFromPlaner = 3.0f;
    /// Scene: how far the root's height may differ from the front unit's, units.
    float MaxYDistanceFromPlaner = 5.0f;

    void GameStarted();
    void FlyStarted();
    /// Slow speed, steering off.
    void MakeSlow();
    /// Fast speed, steering on.
    void MakeFast();
    /// Disables the mover; `win` is not used.
    void LevelEnd(bool win);

    void Reflect(engine::Fields& fields) override;
    void Validate(engine::ValidationReport& report) const override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;          // whose OnLevelEnd was subscribed
    engine::Ref<Stickman> lastFront_;  // the front unit of the last frame and its height then
    float lastFrontY_ = 0.0f;
    float sinceSlide_ = 1e9f;  // seconds since the slide last moved the root
    bool subscribed_ = false;
};

}  // namespace skycrowd
