/*
 * Builds one tween sequence when the component awakes and leaves the turning to the tween system,
 * so there is no per-frame code here.
 */
#include "ui/ObjectRotateControl.h"

#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

void ObjectRotateControl::Reflect(engine::Fields& f) {
    using engine::Ease;
    f.Field("_isLoop", _isLoop);
    f.Enum("_rotateEaseType", _rotateEaseType,
           {{"Linear", Ease::Linear},
            {"InSine", Ease::InSine},
            {"OutSine", Ease::OutSine},
            {"InOutSine", Ease::InOutSine},
            {"InQuad", Ease::InQuad},
            {"OutQuad", Ease::OutQuad},
            {"InOutQuad", Ease::InOutQuad},
            {"InCubic", Ease::InCubic},
            {"OutCubic", Ease::OutCubic},
            {"InOutCubic", Ease::InOutCubic},
            {"OutBack", Ease::OutBack},
            {"InBack", Ease::InBack}});
    f.Field("_rotateValue", _rotateValue);
    f.Field("_rotateSpeed", _rotateSpeed);
}

void ObjectRotateControl::Awake() {
    SimpleRotateObject();
}

void ObjectRotateControl::SimpleRotateObject() {
    _rotateSequence = engine::Tweens::Sequence();
    // The sequence dies with the object, like the turn inside it.
    _rotateSequence.SetTarget(&gameObject());
    // The last argument is a duration, not a rate: 360 degrees with _rotateSpeed 2 averages 180
    // degrees per second, and a larger value turns more slowly.
    engine::Tween pass = engine::Tweens::RotateBy(transform(), _rotateValue, _rotateSpeed);
    // The ease sits on the turn inside the sequence, so it shapes each pass and not the looped run
    // as a whole.
    pass.SetEase(_rotateEaseType);
    _rotateSequence.Append(pass);
    // A loop count of -1 repeats without end; otherwise the single appended pass plays.
    if (_isLoop) _rotateSequence.SetLoops(-1);
}

}  // namespace skycrowd
