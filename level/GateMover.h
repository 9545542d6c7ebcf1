#pragma once
// GateMover: up to three independent endless yoyo swings of the gate's world position, one per axis,
// started on the first frame from the position the gate has then.
#include "engine/content/ComponentRegistry.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class GateMover : public engine::Component {
  public:
    ENGINE_COMPONENT(GateMover)

    /// Scene, per axis: swing on/off, distance added to the start coordinate (units), seconds of one
    /// swing, and its ease.
    bool enableXMove = false;
    float deltaXPos = 0.0f;
    float xMoveDuration = 0.0f;
    engine::AnimationCurve xCurve;
    bool enableYMove = false;
    float deltaYPos = 0.0f;
    float yMoveDuration = 0.0f;
    engine::AnimationCurve yCurve;
    bool enableZMove = false;
    float deltaZPos = 0.0f;
    float zMoveDuration = 0.0f;
    engine::AnimationCurve zCurve;

    /// Kills, without completing, every tween that targets this object's transform: the gate stays put.
    void KillAllTweens();

    void Reflect(engine::Fields& f) override;
    void Start() override;
};

}  // namespace skycrowd
