#pragma once
// Timed routines as C++20 coroutines.
//
//   engine::Routine Blink(Ref<Image> image) {
//       while (true) { ...; co_await engine::WaitSeconds(0.5f); }
//   }
//   component.StartRoutine(Blink(image));
//
// Starting a routine runs its first step at once, inside the call; later steps run in the routine phase of
// the frame whose wait is over. Waits: NextFrame, WaitSeconds (game time), WaitUntil / WaitWhile (checked
// once a frame), and co_await of another Routine (the child starts at once and the parent goes on right
// after the child's last step, in the same frame; after a child stopped by handle, in the next routine
// phase). Scene operations and tweens offer their own awaitables built on WaitUntil.
//
// Routines are member or free functions taking their arguments by value; a capturing coroutine lambda
// dangles as soon as the lambda object dies.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/SmallBlocks.h"

namespace engine {

class RoutineScheduler;

/// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { NextFrame, Seconds, Until, Child } kind = Kind::NextFrame;
    double seconds = 0;                 // Seconds: length of the wait
    std::function<bool()> condition;    // Until: resume once it returns true
    std::uint64_t child = 0;            // Child: id of the routine awaited
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Routines start on every gate and hit: their frames are recycled rather than allocated each time.
        static void* operator new(std::size_t size) { return SmallBlocks::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { SmallBlocks::Free(frame, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return bool(handle_); }
    /// Hands the coroutine over (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

    // co_await on a child routine: runs it on the same owner; the parent waits until it has ended.
    bool await_ready();
    void await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() {}

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
    std::uint64_t childId_ = 0;
};

/// Base of the simple waits: stores itself into the awaiting routine's promise.
struct WaitBase {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

/// Resumes in the next frame's routine phase.
struct NextFrame : WaitBase {
    NextFrame() { wait.kind = RoutineWait::Kind::NextFrame; }
};
/// Resumes in the first routine phase at least `s` seconds of game time later (at least the next frame).
struct WaitSeconds : WaitBase {
    explicit WaitSeconds(double s) {
        wait.kind = RoutineWait::Kind::Seconds;
        wait.seconds = s;
    }
};
/// Resumes in the first routine phase (from the next frame on) in which `condition` returns true.
struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> condition) {
        wait.kind = RoutineWait::Kind::Until;
        wait.condition = std::move(condition);
    }
};
/// Resumes in the first routine phase (from the next frame on) in which `condition` returns false.
struct WaitWhile : WaitBase {
    explicit WaitWhile(std::function<bool()> condition) {
        wait.kind = RoutineWait::Kind::Until;
        wait.condition = [c = std::move(condition)] { return !c(); };
    }
};

/// Handle of a running routine; empty when none was started.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
