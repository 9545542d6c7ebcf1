#pragma once
// Timed-routine helpers started on a component: wait a frame, wait seconds, interpolate a value, fade a
// graphic's alpha. Each returns the RoutineItem of the routine it started at once.
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace skycrowd {

/// Handle of a routine started through the helpers. Holds a factory so that a copy can be started anew.
class RoutineItem {
public:
    RoutineItem(engine::Component* owner, std::function<engine::Routine()> routine, bool start);
    RoutineItem(const RoutineItem& other);
    virtual ~RoutineItem() = default;

    /// Starts the routine on the owner and keeps the running-routine handle.
    virtual void Start();
    /// Stops it on the owner if it was started.
    void Stop();
    engine::RoutineHandle handle() const { return handle_; }

protected:
    engine::Ref<engine::Component> owner;
    std::function<engine::Routine()> routine;
    engine::RoutineHandle handle_;
};

class RoutineTemplate {
public:
    struct Settings {
        Settings() = default;
        Settings(bool invokeOnceBeforeDelay, float delay, bool pingPong, bool repeat, float interval,
                 engine::AnimationCurve curve);
        bool invokeOnceBeforeDelay = false;
        float delay = 0;
        bool pingPong = false;
        bool repeat = false;
        float interval = 0;
        engine::AnimationCurve curve = LinearCurve();
    };

    static engine::AnimationCurve LinearCurve();
    static engine::AnimationCurve EaseInOutCurve();

    static RoutineItem DoAfterNextFrameRoutine(engine::Component* owner, std::function<void()> action);
    static RoutineItem WaitAndDoRoutine(engine::Component* owner, float time, std::function<void()> action);
    /// Calls action(from + (to - from) * k) every frame, k = curve(elapsed / time), unclamped.
    static RoutineItem LerpRoutine(engine::Component* owner, float time, float from, float to,
                                   std::function<void(float)> action, std::function<void()> onEnd = {},
                                   std::shared_ptr<Settings> settings = nullptr);
    /// Fades a graphic (anything with `color()` / `SetColor(Color)`) from its colour at the call to the same
    /// colour with alpha `to`.
    template <class Graphic>
    static RoutineItem ChangeAlpha(engine::Component* owner, float time, Graphic* graphic, float to,
                                   std::function<void()> onEnd = {}, std::shared_ptr<Settings> settings = nullptr) {
        const engine::Color c0 = graphic->color();
        engine::Color c1 = c0;
        c1.a = to;
        engine::Ref<Graphic> target(graphic);
        return Interpolate(
            owner, time,
            [target, c0, c1](float k) {
                if (Graphic* g = target.get()) g->SetColor(c0 + (c1 - c0) * k);
            },
            std::move(onEnd), std::move(settings));
    }

    /// The interpolation routine itself: action receives the curve's factor k.
    static RoutineItem Interpolate(engine::Component* owner, float time, std::function<void(float)> action,
                                   std::function<void()> onEnd, std::shared_ptr<Settings> settings);
};

}  // namespace skycrowd
