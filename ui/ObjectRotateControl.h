#pragma once
// ObjectRotateControl: turns its object on and on (a decoration). On creation it starts one sequence
// that adds `_rotateValue` to the object's rotation over `_rotateSpeed` seconds, endlessly when looped.
// The turn is additive, so it combines with other rotation tweens of the object, and a pass of 360
// degrees or more turns in full.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace skycrowd {

class ObjectRotateControl : public engine::Component {
  public:
    ENGINE_COMPONENT(ObjectRotateControl)

    void Reflect(engine::Fields& fields) override;
    void Awake() override;

    void SimpleRotateObject();

    /// The running sequence (inert before creation and once it ended).
    engine::Sequence rotateSequence() const { return _rotateSequence; }

  private:
    // Scene values.
    bool _isLoop = false;
    engine::Ease _rotateEaseType = engine::Ease::Linear;
    /// Euler degrees added by one pass.
    engine::Vec3 _rotateValue{0.0f};
    /// Seconds of one pass, >= 0.
    float _rotateSpeed = 1.0f;

    engine::Sequence _rotateSequence;
};

}  // namespace skycrowd
