/*
 * Starts one endless tween per enabled axis and then leaves the motion to the tween system, with
 * no per-frame code of its own. Start takes its distances, durations and curves from the fields
 * bound in Reflect, and KillAllTweens ends whatever Start set going.
 */
#include "level/GateMover.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"

namespace skycrowd {

void GateMover::Reflect(engine::Fields& f) {
    f.Field("enableXMove", enableXMove);
    f.Field("deltaXPos", deltaXPos);
    f.Field("xMoveDuration", xMoveDuration);
    f.Field("xCurve", xCurve);
    f.Field("enableYMove", enableYMove);
    f.Field("deltaYPos", deltaYPos);
    f.Field("yMoveDuration", yMoveDuration);
    f.Field("yCurve", yCurve);
    f.Field("enableZMove", enableZMove);
    f.Field("deltaZPos", deltaZPos);
    f.Field("zMoveDuration", zMoveDuration);
    f.Field("zCurve", zCurve);
}

void GateMover::Start() {
    engine::Transform& t = transform();
    // Read once, before any tween runs, so every end point is relative to the same start: with p.x
    // = 2 and deltaXPos = 3 the gate swings between x = 2 and x = 5.
    const engine::Vec3 p = t.position();
    // Each axis tween writes its own coordinate only, so the three loops stay independent.
    if (enableXMove)
        engine::Tweens::MoveX(t, p.x + deltaXPos, xMoveDuration)
            .SetEase(xCurve)
            .SetLoops(-1, engine::LoopType::Yoyo);
    if (enableYMove)
        engine::Tweens::MoveY(t, p.y + deltaYPos, yMoveDuration)
            .SetEase(yCurve)
            .SetLoops(-1, engine::LoopType::Yoyo);
    if (enableZMove)
        engine::Tweens::MoveZ(t, p.z + deltaZPos, zMoveDuration)
            .SetEase(zCurve)
            .SetLoops(-1, engine::LoopType::Yoyo);
}

void GateMover::KillAllTweens() {
    engine::Tweens::Kill(&gameObject(), false);
}

}  // namespace skycrowd
