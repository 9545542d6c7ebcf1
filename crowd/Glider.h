#pragma once
// Glider: the glider ("plane") a figure rides while flying. Shown and hidden by tweens of its local
// position, scale and rotation (all relative to its parent, the figure), with a trail that emits while it
// is shown. Every call first kills the tweens that target the glider's object, so the next one starts
// from wherever the last one left it.
#include "crowd/IFlyable.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace engine {
class Trail;
}

namespace skycrowd {

class Glider : public engine::Component, public IFlyable {
  public:
    ENGINE_COMPONENT(Glider)

    // Scene values; positions local to the parent, rotations Euler degrees, durations seconds (>= 0).
    // An empty curve leaves its axis on the default ease.
    engine::AnimationCurve HidingZCurve;
    engine::AnimationCurve HidingYCurve;
    engine::Vec3 HideScale{0.3f, 0.3f, 0.3f};
    engine::Vec3 HidePosition{0.0f, 0.0f, 0.0f};
    engine::Vec3 HideRotation{-90.0f, 0.0f, 0.0f};
    float HidingDuration = 0.5f;
    engine::AnimationCurve ShowingZCurve;
    engine::AnimationCurve ShowingYCurve;
    engine::Vec3 ShowedScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 ShowedPosition{0.0f, 0.0f, 0.0f};
    engine::Vec3 ShowedRotation{0.0f, 0.0f, 0.0f};
    float ShowingDuration = 0.5f;
    /// Scene: emits while the glider is shown.
    engine::Ref<engine::Trail> trail;

    void Reflect(engine::Fields& fields) override;

    /// This glider's own scene object.
    engine::GameObject* Plane() const override;
    /// Tweens to the shown values over ShowingDuration (y and z eased by their curves) and starts the
    /// trail.
    void StartFly() override;
    /// Tweens to the hidden values over HidingDuration (y and z eased by their curves) and stops the
    /// trail.
    void EndFly() override;
    /// Stops whatever tween runs (the glider stays where it is) and shrinks it to nothing over
    /// HidingDuration.
    void ScaleToZero();

  private:
    void MoveTo(engine::Vec3 position, engine::Vec3 scale, engine::Vec3 rotation, float duration,
                const engine::AnimationCurve& yCurve, const engine::AnimationCurve& zCurve);
};

}  // namespace skycrowd
