/*
 * Runs small timed jobs as routines on an owner component. Each public helper wraps its arguments
 * in a factory and returns a RoutineItem that has already started; the factory makes a fresh
 * routine for every Start, since a routine runs through only once. LerpRoutine builds on
 * Interpolate, which leads to InterpolateRoutine.
 */
#include "game/RoutineTemplate.h"

#include "engine/scene/World.h"

namespace skycrowd {
namespace {

// The action is taken by value because the routine outlives the call that created it.
engine::Routine AfterNextFrame(std::function<void()> action) {
    co_await engine::NextFrame();
    if (action) action();
}

engine::Routine WaitAndDo(float time, std::function<void()> action) {
    co_await engine::WaitSeconds(time);
    if (action) action();
}

engine::Routine InterpolateRoutine(float T, std::function<void(float)> A, std::function<void()> E,
                                   std::shared_ptr<RoutineTemplate::Settings> S) {
    // Without settings the defaults apply: no delay, a linear curve and a single forward run.
    if (!S) S = std::make_shared<RoutineTemplate::Settings>();
    auto act = [&](float k) {
        if (A) A(k);
    };
    if (S->delay > 0) {
        if (S->invokeOnceBeforeDelay) act(S->curve.Evaluate(0));
        co_await engine::WaitSeconds(S->delay);
    }
    do {
        float t = 0;
        // For T = 1 and frames of 0.4 s the curve is read at 0, 0.4 and 0.8, and then at exactly 1
        // after the loop. With T = 0 the loop is skipped, so t / T never divides by zero.
        while (t < T) {
            act(S->curve.Evaluate(t / T));
            co_await engine::NextFrame();
            t += engine::Time::deltaTime();
        }
        if (!S->pingPong) {
            act(S->curve.Evaluate(1));
        } else {
            // The way back starts from exactly T, dropping any overshoot: in the same example 1,
            // 0.6 and 0.2, then exactly 0.
            t = T;
            while (t > 0) {
                act(S->curve.Evaluate(t / T));
                co_await engine::NextFrame();
                t -= engine::Time::deltaTime();
            }
            act(S->curve.Evaluate(0));
        }
        // Runs at the end of every cycle, so a repeating routine calls it again and again.
        if (E) E();
        // At least until the next frame, so a repeating routine never spins within one frame.
        if (S->interval > 0) co_await engine::WaitSeconds(S->interval);
        else co_await engine::NextFrame();
    } while (S->repeat);
}

}  // namespace

RoutineItem::RoutineItem(engine::Component* o, std::function<engine::Routine()> r, bool start)
    : owner(o), routine(std::move(r)) {
    if (start) Start();
}

// The handle is not copied: Stop on a copy does not reach the original's routine until the copy
// has been started itself. Items returned by the helpers keep their handle, because the temporary
// is built directly in the caller's variable.
RoutineItem::RoutineItem(const RoutineItem& other) : owner(other.owner), routine(other.routine) {}

void RoutineItem::Start() {
    if (engine::Component* o = owner.get(); o && routine) handle_ = o->StartRoutine(routine());
}

void RoutineItem::Stop() {
    if (!handle_) return;
    if (engine::Component* o = owner.get()) o->StopRoutine(handle_);
}

RoutineTemplate::Settings::Settings(bool invokeOnceBeforeDelay_, float delay_, bool pingPong_, bool repeat_,
                                    float interval_, engine::AnimationCurve curve_)
    : invokeOnceBeforeDelay(invokeOnceBeforeDelay_),
      delay(delay_),
      pingPong(pingPong_),
      repeat(repeat_),
      interval(interval_),
      curve(std::move(curve_)) {}

engine::AnimationCurve RoutineTemplate::LinearCurve() { return engine::AnimationCurve::Linear(0, 0, 1, 1); }
engine::AnimationCurve RoutineTemplate::EaseInOutCurve() { return engine::AnimationCurve::EaseInOut(0, 0, 1, 1); }

RoutineItem RoutineTemplate::DoAfterNextFrameRoutine(engine::Component* owner, std::function<void()> action) {
    return RoutineItem(owner, [action] { return AfterNextFrame(action); }, true);
}

RoutineItem RoutineTemplate::WaitAndDoRoutine(engine::Component* owner, float time, std::function<void()> action) {
    return RoutineItem(owner, [time, action] { return WaitAndDo(time, action); }, true);
}

RoutineItem RoutineTemplate::LerpRoutine(engine::Component* owner, float time, float from, float to,
                                         std::function<void(float)> action, std::function<void()> onEnd,
                                         std::shared_ptr<Settings> settings) {
    return Interpolate(
        owner, time,
        [from, to, action](float k) {
            // From 10 to 20, k = 0.25 gives 12.5; a curve value above 1 goes past 20.
            if (action) action(from + (to - from) * k);
        },
        std::move(onEnd), std::move(settings));
}

RoutineItem RoutineTemplate::Interpolate(engine::Component* owner, float time, std::function<void(float)> action,
                                         std::function<void()> onEnd, std::shared_ptr<Settings> settings) {
    // Captures by value, but settings is a shared pointer, so a running routine sees later changes
    // to that object.
    return RoutineItem(
        owner, [=] { return InterpolateRoutine(time, action, onEnd, settings); }, true);
}

}  // namespace skycrowd
