/*
 * Moves the glider between two poses, shown and hidden, each with its own duration and its own
 * curves for y and z. StartFly and EndFly hand one pose to MoveTo and then switch the trail, while
 * ScaleToZero changes the scale alone. A call made in mid-motion replaces that motion instead of
 * blending with it.
 */
#include "crowd/Glider.h"

#include "engine/anim/Trail.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"

namespace skycrowd {

namespace {

// An empty curve is 0 everywhere: as an ease it would hold the glider at its start for good.
void EaseBy(engine::Tween tween, const engine::AnimationCurve& curve) {
    if (!curve.empty()) tween.SetEase(curve);
}

}  // namespace

namespace {

// The flight waits for the glider to show and to hide.
constexpr engine::Fields::Range kGliderTime{0.0, 30.0, " s"};

}  // namespace

void Glider::Reflect(engine::Fields& f) {
    f.Field("HidingZCurve", HidingZCurve);
    f.Field("HidingYCurve", HidingYCurve);
    f.Field("HideScale", HideScale);
    f.Field("HidePosition", HidePosition);
    f.Field("HideRotation", HideRotation);
    f.Field("HidingDuration", HidingDuration);
    f.Limit("HidingDuration", HidingDuration, kGliderTime);
    f.Field("ShowingZCurve", ShowingZCurve);
    f.Field("ShowingYCurve", ShowingYCurve);
    f.Field("ShowedScale", ShowedScale);
    f.Field("ShowedPosition", ShowedPosition);
    f.Field("ShowedRotation", ShowedRotation);
    f.Field("ShowingDuration", ShowingDuration);
    f.Limit("ShowingDuration", ShowingDuration, kGliderTime);
    f.Field("trail", trail);
}

engine::GameObject* Glider::Plane() const {
    return &gameObject();
}

void Glider::MoveTo(engine::Vec3 position, engine::Vec3 scale, engine::Vec3 rotation, float duration,
                    const engine::AnimationCurve& yCurve, const engine::AnimationCurve& zCurve) {
    // Has to come before the new tweens: they target the same object, so a later kill would stop
    // them too. The five that follow share one duration and end together; x, scale and rotation
    // keep the default ease.
    engine::Tweens::Kill(&gameObject());
    engine::Transform& t = transform();
    engine::Tweens::LocalMoveX(t, position.x, duration);
    EaseBy(engine::Tweens::LocalMoveY(t, position.y, duration), yCurve);
    EaseBy(engine::Tweens::LocalMoveZ(t, position.z, duration), zCurve);
    engine::Tweens::Scale(t, scale, duration);
    engine::Tweens::LocalRotate(t, rotation, duration);
}

void Glider::StartFly() {
    MoveTo(ShowedPosition, ShowedScale, ShowedRotation, ShowingDuration, ShowingYCurve, ShowingZCurve);
    if (engine::Trail* tr = trail.get()) tr->emitting = true;
}

void Glider::EndFly() {
    MoveTo(HidePosition, HideScale, HideRotation, HidingDuration, HidingYCurve, HidingZCurve);
    if (engine::Trail* tr = trail.get()) tr->emitting = false;
}

void Glider::ScaleToZero() {
    // Called right after EndFly, this cuts the move to HidePosition short: the glider stays where
    // it is and shrinks to 0 instead of HideScale.
    engine::Tweens::Kill(&gameObject());
    engine::Tweens::Scale(transform(), engine::Vec3(0.0f), HidingDuration);
}

}  // namespace skycrowd
