#pragma once
// Tweens: values that move from where they are to a target over time, stepped by the world.
//
//   engine::Tweens::LocalMoveY(glider.transform(), 1.5f, 0.3f).SetEase(showingYCurve);
//   engine::Tweens::To([this] { return alpha; }, [this](float a) { alpha = a; }, 1.0f, 0.2f)
//       .SetTarget(&gameObject())
//       .OnComplete([this] { Shown(); });
//
// Timing (every tween of a world is stepped in the tween phase of World::Step, in creation order):
// - A tween created before the tween phase of a frame gets its first advance in that phase, by that frame's
//   time. One created after it (LateUpdate) or inside it (a tween callback) first advances in the next frame.
// - The delay counts first and only once, not once per loop.
// - The start value is read at the first advance that passes the delay, so a tween started right after
//   another was killed begins from where the object is.
// - When the time played reaches the duration (times the loop count) the end value is set exactly and
//   OnComplete runs in that same step. A duration of 0 completes at its first advance.
// - Restart loops jump back to the start value for each pass; Yoyo loops play every second pass
//   backwards, so an even count ends where it began. Endless loops never complete.
// - A tween dies without callbacks when its target is destroyed (checked at every advance) or when it is
//   killed; Kill(true) first sets the end value of the current pass and runs OnComplete.
// - Transform tweens target the transform's GameObject unless SetTarget says otherwise; they also die
//   with that GameObject.
//
// Handles are small copyable values (index + generation into the world's pool). A handle whose tween has
// ended, or whose world is gone, is inert: setters do nothing, IsActive reads false.
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Ease.h"

namespace engine {

class Transform;
class TweenSystem;

class Tween {
  public:
    Tween() = default;

    /// Ease of every pass; kDefaultEase when none is set.
    Tween& SetEase(Ease ease);
    /// Ease by a curve read over time 0..1 (fraction of the pass); its value is the fraction of the way
    /// from start (0) to end (1), used unclamped. A curve ending at 1 lands on the end value exactly.
    Tween& SetEase(const AnimationCurve& curve);
    /// Seconds before the first pass starts, >= 0.
    Tween& SetDelay(float seconds);
    /// `count` passes (>= 1), or -1 for endless.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Runs once, in the step in which the tween ends normally or by Kill(true); never for a killed or
    /// orphaned tween. Inside a sequence: every time the sequence plays the tween to its end moving forward.
    Tween& OnComplete(std::function<void()> fn);
    /// Runs after every advance that set a value (not during the delay), the last one included.
    Tween& OnUpdate(std::function<void()> fn);
    /// The object that Tweens::Kill(target) finds and whose destruction kills the tween; null clears it.
    Tween& SetTarget(Object* target);

    /// Ends the tween; with `complete`, first sets the end value and runs OnComplete (an endless tween
    /// ends the pass it is in; a sequence plays on to its end value without replaying skipped passes).
    /// Nothing for an inert handle. Killing a sequence kills its children; killing a child leaves the
    /// sequence playing.
    void Kill(bool complete = false);
    /// From creation until the tween completes, is killed or loses its target.
    bool IsActive() const;
    /// True once it ran to its end (or was killed with complete); readable until its pool slot is reused,
    /// which happens no sooner than the end of the frame's tween phase.
    bool IsComplete() const;

    bool operator==(const Tween&) const = default;

  protected:
    friend class TweenSystem;
    TweenSystem* System() const;

    std::uint32_t system_ = 0;  // serial of the TweenSystem; 0: never set
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

/// A timeline of tweens and callbacks, played as one tween (delay, loops, OnComplete, kill).
/// Children are driven by their sequence only; set a child's delay, loops and ease before adding it.
/// An endless child plays one pass. A child whose target dies drops out; the rest plays on.
/// Callbacks run whenever the playhead passes their time moving forward (each loop again).
class Sequence : public Tween {
  public:
    Sequence() = default;

    /// Places `tween` at the current end of the timeline.
    Sequence& Append(Tween tween);
    /// Places `tween` at the start time of the last tween added.
    Sequence& Join(Tween tween);
    /// Places `tween` at `time` seconds from the start (>= 0).
    Sequence& Insert(float time, Tween tween);
    /// Lengthens the timeline by `seconds` of nothing.
    Sequence& AppendInterval(float seconds);
    /// Runs `fn` at the current end of the timeline.
    Sequence& AppendCallback(std::function<void()> fn);
    /// Length of one pass in seconds (without delay or loops).
    float Duration() const;

    Sequence& SetEase(Ease ease) { return Self(Tween::SetEase(ease)); }
    Sequence& SetDelay(float seconds) { return Self(Tween::SetDelay(seconds)); }
    Sequence& SetLoops(int count, LoopType type = LoopType::Restart) {
        return Self(Tween::SetLoops(count, type));
    }
    Sequence& OnComplete(std::function<void()> fn) { return Self(Tween::OnComplete(std::move(fn))); }
    Sequence& SetTarget(Object* target) { return Self(Tween::SetTarget(target)); }

  private:
    friend class TweenSystem;
    Sequence& Self(Tween&) { return *this; }
};

/// Starting tweens in the current world (World::Current(); asserted). The world's TweenSystem installs
/// itself on first use. Durations are seconds of game time (negative counts as 0); positions in world or
/// parent units; angles in degrees.
namespace Tweens {

/// A float read through `get` (at the start) and written through `set` (every advance).
Tween To(std::function<float()> get, std::function<void(float)> set, float to, float duration);

/// One axis of the world position; the other two axes are left as they are at each advance.
Tween MoveX(Transform& transform, float to, float duration);
Tween MoveY(Transform& transform, float to, float duration);
Tween MoveZ(Transform& transform, float to, float duration);
/// One axis of the local position.
Tween LocalMoveX(Transform& transform, float to, float duration);
Tween LocalMoveY(Transform& transform, float to, float duration);
Tween LocalMoveZ(Transform& transform, float to, float duration);
Tween Move(Transform& transform, Vec3 to, float duration);
Tween LocalMove(Transform& transform, Vec3 to, float duration);
/// Local scale.
Tween Scale(Transform& transform, Vec3 to, float duration);
/// Local rotation to the Euler angles `eulerDegrees` (see EulerToQuat), the shortest way.
Tween LocalRotate(Transform& transform, Vec3 eulerDegrees, float duration);
/// Adds the rotation `eulerDegrees` over time, about the parent's axes (the world axes of a root object).
/// Each advance applies only the change since the last one, so it combines with other rotation tweens of
/// the same object, and turns of 360 degrees or more are turned in full.
Tween RotateBy(Transform& transform, Vec3 eulerDegrees, float duration);

/// An empty sequence; it starts playing like a tween created now.
engine::Sequence Sequence();

/// Kills every tween (children of sequences included) whose target is `target`; returns how many.
int Kill(const Object* target, bool complete = false);

/// Awaitable: resumes in the first routine phase after the tween stopped being active (completed,
/// killed or orphaned). A tween completing in frame N resumes the routine in frame N + 1.
WaitUntil WaitForCompletion(Tween tween);

/// Active tweens of the current world, sequences and their children counted one each.
std::size_t ActiveCount();

}  // namespace Tweens
}  // namespace engine
