#pragma once
// TweenSystem: the pool and runner of one world's tweens, stepped in Phase::Tweens.
//
// Tweens live in one contiguous pool of plain slots; what a tween writes is chosen by a switch on its kind,
// so only float tweens (setter) and tweens with OnUpdate call through std::function each step. Callbacks
// and the float accessors live beside the pool in storage that never moves, so a callback may start or kill
// tweens freely. Ended slots return to the pool at the end of the tween phase, oldest first.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace engine {

class TweenSystem final : public WorldSystem {
  public:
    /// The world's system; the first call adds it to the world and to Phase::Tweens.
    static TweenSystem& Of(World& world);

    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void Step(float dt) override;
    /// Drops every tween without callbacks.
    void Shutdown() override;

    enum class Kind : unsigned char {
        Float,
        WorldAxis,  // one axis of the world position
        LocalAxis,  // one axis of the local position
        WorldPosition,
        LocalPosition,
        LocalScale,
        LocalRotate,
        RotateBy,
        Sequence,
    };
    /// A new tween of `kind`; `transform` null for Float and Sequence.
    Tween Create(Kind kind, Transform* transform, int axis, Vec4 to, float duration);
    engine::Sequence CreateSequence();
    Tween CreateFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration);

    int KillTarget(ObjectId target, bool complete);
    std::size_t ActiveCount() const;

  private:
    friend class Tween;
    friend class engine::Sequence;

    enum class State : unsigned char { Free, Live, Dead };
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Slot {
        std::uint32_t generation = 0;
        Kind kind = Kind::Float;
        State state = State::Free;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        std::uint8_t axis = 0;  // position axis 0..2; RotateBy: the one axis turned, 3 for several
        bool started = false;   // start value read
        bool atEnd = false;     // last evaluation was at the end of the last pass
        bool completed = false;
        bool hasCurve = false;
        bool hasUpdate = false;
        bool hasComplete = false;
        bool inSequence = false;
        int loops = 1;  // -1 endless
        float delay = 0;
        float duration = 0;   // of one pass; a sequence's is its timeline length
        double position = 0;  // seconds played, delay included (top-level tweens)
        ObjectId owner;       // GameObject whose transform is written
        ObjectId target;
        Transform* transform = nullptr;
        Vec4 from{0.0f};   // start value; RotateBy about several axes: rotation applied so far (xyzw)
        Vec4 to{0.0f};     // end value; LocalRotate: quaternion xyzw; RotateBy: Euler degrees
        float amount = 0;  // RotateBy: fraction applied so far; LocalRotate: angle between the ends (rad)
        float inverseSine = 0;  // LocalRotate: 1 / sin(amount), 0 when the ends are too close to slerp
        double rate = 0;        // 1 / duration, or 0
        std::uint32_t parent = kNone;
    };
    struct Item {  // one entry of a sequence's timeline
        float start = 0;
        std::uint32_t index = kNone;  // child tween, or kNone for a callback
        std::uint32_t generation = 0;
        double played = -1;  // child position last driven to; -1: not yet reached
        std::shared_ptr<std::function<void()>> callback;
    };
    struct Cold {
        std::function<float()> get;
        std::shared_ptr<std::function<void()>> onComplete, onUpdate;
        AnimationCurve curve;
        std::vector<Item> items;
        float lastStart = 0;    // start time of the last tween added (Join)
        std::int64_t pass = 0;  // pass of the last evaluation
        double playhead = -1;   // timeline time of the last evaluation; -1 before the start
    };
    struct Pass {
        std::int64_t index;
        float fraction;  // 0..1 within the pass, already reversed on backward yoyo passes
        bool ended;
    };

    /// The slot of a handle that still names it (live or ended), else null.
    Slot* Get(const Tween& t);
    const Slot* Get(const Tween& t) const;
    Slot* GetLive(const Tween& t);
    Tween HandleOf(std::uint32_t i) const;
    std::uint32_t Allocate(Kind kind);
    bool TargetsAlive(const Slot& s) const;
    double Span(const Slot& s) const;
    static void SetDuration(Slot& s, float seconds);
    Pass PassAt(const Slot& s, double local) const;
    float EaseAt(std::uint32_t i, float fraction) const;

    void Evaluate(std::uint32_t i, double position, bool child);
    void EvaluateSequence(std::uint32_t i, double position, bool child);
    void Drive(std::uint32_t seq, double from, double to);
    void ReadStart(std::uint32_t i);
    void Apply(std::uint32_t i, float e);
    void Reached(std::uint32_t i, bool ended, bool child);
    void Complete(std::uint32_t i);
    void Die(std::uint32_t i, bool completed);
    void Kill(std::uint32_t i, bool complete);
    bool AddToSequence(std::uint32_t seq, const Tween& child, float start);

    static TweenSystem* FromSerial(std::uint32_t serial);

    std::uint32_t serial_;
    std::vector<Slot> slots_;
    std::deque<Cold> cold_;  // parallel to slots_; a deque so that running callbacks never move
    std::deque<std::function<void(float)>> setters_;  // parallel to slots_; apart, as they run every step
    std::vector<std::uint32_t> live_;                 // top-level tweens in creation order
    std::vector<std::uint32_t> dying_;                // ended since the last step; freed after it
    // Free slots, oldest first, from freeHead_ on: a queue in one vector, whose room is kept (a deque's
    // blocks came and went with the tweens).
    std::vector<std::uint32_t> free_;
    std::size_t freeHead_ = 0;
    std::size_t activeCount_ = 0;
    bool adopted_ = false;  // a tween joined a sequence: live_ needs compacting
};

}  // namespace engine
