/*
 * Steps a world's tweens and holds their state in a pool: slots_, cold_ and setters_ share one
 * index, and live_ lists the top-level tweens in creation order. Step moves each position by the
 * frame time; Evaluate turns it into a pass, an eased fraction and a value, and Drive does the
 * same for the children of a sequence. Ended tweens are marked by Die at once, but their slots go
 * back to the free queue at the end of Step, so indices stay valid while callbacks run. Handles
 * find their system by serial and their slot by index and generation. Getters, setters and
 * callbacks may start or kill tweens, so slots are indexed anew and their state tested again after
 * such calls.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// Sums of float frame times land a hair short of round durations; this much short counts as there.
constexpr double kEndTolerance = 1e-5;
constexpr std::size_t kPrefetchAhead = 8;
// Stored in Slot::axis past the real axes 0..2, so that Apply can tell the two ways of turning
// apart by comparing one number.
constexpr std::uint8_t kManyAxes = 3;  // RotateBy about more than one axis

// The per-tween steps are small and run 10^4 times a frame: keep them in the loop, not behind calls.
#define SKYCROWD_TWEEN_INLINE [[gnu::always_inline]] inline

// Links a serial to its living system. Handles keep the serial instead of a pointer, so one that
// outlives its system finds nothing rather than a dangling address.
struct Registered {
    std::uint32_t serial;
    TweenSystem* system;
};
std::vector<Registered>& Registry() {
    static std::vector<Registered> r;
    return r;
}
// Starts at 1 because a serial of 0 marks a handle that was never set.
std::uint32_t g_nextSerial = 1;

// A root's world position is its local one: skipping the matrix keeps the common case cheap.
Vec3 WorldPosition(const Transform& t) {
    return t.parent() ? t.position() : t.localPosition();
}
void SetWorldPosition(Transform& t, Vec3 p) {
    if (t.parent())
        t.SetPosition(p);
    else
        t.SetLocalPosition(p);
}

// Constant indices: writing p[axis] through memory stalls the store-to-load forwarding of the whole vector.
Vec3 WithAxis(Vec3 p, int axis, float v) {
    return axis == 0 ? Vec3(v, p.y, p.z) : axis == 1 ? Vec3(p.x, v, p.z) : Vec3(p.x, p.y, v);
}

// Ends are returned as given so that finished tweens sit exactly on their end (or start) value.
float LerpExact(float a, float b, float e) {
    return e == 1.0f ? b : e == 0.0f ? a : a + (b - a) * e;
}
Vec3 LerpExact(Vec3 a, Vec3 b, float e) {
    return e == 1.0f ? b : e == 0.0f ? a : a + (b - a) * e;
}

// A delay is over once time has gone past it: the advance that lands on its end still waits, so the
// first value set is one frame's way along, as for a tween without delay.
bool InDelay(double delay, double local) {
    // With a delay of 0.1, a position of 0.1 leaves local at 0 and still waits, while 0.116 gives
    // 0.016 and starts. Without a delay only a negative local waits, so a position of 0 already
    // sets the start value.
    return local < 0 || (delay > 0 && local < kEndTolerance);
}

void Call(const std::shared_ptr<std::function<void()>>& fn) {
    // A copy of the pointer: the handler may replace itself while it runs.
    if (auto keep = fn) (*keep)();
}

TweenSystem& CurrentSystem() {
    World* world = World::Current();
    assert(world && "Tweens need a World: create one (or MakeCurrent) before starting tweens");
    return TweenSystem::Of(*world);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The system

TweenSystem& TweenSystem::Of(World& world) {
    // The system joins the tween phase when it is added, so this must stay the one place that adds
    // it: a second AddPhase would step the same tweens twice a frame.
    if (TweenSystem* s = world.GetSystem<TweenSystem>()) return *s;
    TweenSystem& s = world.AddSystem<TweenSystem>();
    world.AddPhase(Phase::Tweens, &s);
    return s;
}

TweenSystem::TweenSystem() : serial_(g_nextSerial++) {
    Registry().push_back({serial_, this});
}

TweenSystem::~TweenSystem() {
    auto& r = Registry();
    // From here on FromSerial returns null for this serial, which turns the remaining handles
    // inert.
    std::erase_if(r, [this](const Registered& e) { return e.system == this; });
}

// A linear search, run for each operation on a handle. The registry holds one entry per living
// system, not per tween, which keeps the walk short.
TweenSystem* TweenSystem::FromSerial(std::uint32_t serial) {
    for (const Registered& e : Registry())
        if (e.serial == serial) return e.system;
    return nullptr;
}

// Drops all tweens without running a callback. Handles left over find nothing in the empty pool,
// since Get refuses an index beyond slots_.size().
void TweenSystem::Shutdown() {
    slots_.clear();
    cold_.clear();
    setters_.clear();
    live_.clear();
    dying_.clear();
    free_.clear();
    freeHead_ = 0;
    activeCount_ = 0;
}

void TweenSystem::Step(float dt) {
    // Tweens started by callbacks during this loop sit beyond `n`: they first advance next frame.
    const std::size_t n = live_.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The pool is walked in order, but transforms and setters live elsewhere: ask for them early.
        if (k + kPrefetchAhead < n) {
            // A prefetch does not fault on a stale address, so the transform pointer may be used
            // here before TargetsAlive has vouched for its object.
            const std::uint32_t ahead = live_[k + kPrefetchAhead];
            if (const Transform* t = slots_[ahead].transform)
                __builtin_prefetch(t, 1);
            else if (slots_[ahead].kind == Kind::Float)
                __builtin_prefetch(&setters_[ahead]);
        }
        // live_ is read by index because callbacks may append to it. Entries are removed only
        // after the loop, so k keeps its meaning throughout.
        const std::uint32_t i = live_[k];
        Slot& s = slots_[i];
        // Tweens killed or taken into a sequence since the last cleanup are still listed.
        // Advancing a child here would move it a second time beside its sequence.
        if (s.state != State::Live || s.inSequence) continue;
        // Must come before anything reads or writes through s.transform, which is a raw pointer
        // and does not outlive the object.
        if (!TargetsAlive(s)) {
            Die(i, false);
            continue;
        }
        s.position += dt;
        // A started tween is past its delay, so neither InDelay nor ReadStart is needed. Curves,
        // OnUpdate handlers and sequences need the full path below; a new per-tween feature must
        // either be handled here or excluded by this condition.
        if (s.started && !s.hasCurve && !s.hasUpdate && s.kind != Kind::Sequence) {
            // The common case, Evaluate without the branches that cannot apply to a running top-level tween.
            const Pass pass = PassAt(s, s.position - s.delay);
            Apply(i, EaseValue(s.ease, pass.fraction));
            // Looked up again instead of using s: a setter run by Apply may have started tweens
            // and grown the pool, or killed this very tween, in which case it must not complete as
            // well.
            if (pass.ended && slots_[i].state == State::Live) Complete(i);
            continue;
        }
        Evaluate(i, s.position, false);
    }
    if (!dying_.empty() || adopted_) {
        // An index has to leave live_ before it enters the free queue, or its next user would be
        // listed, and stepped, twice. std::erase_if keeps the order of the rest, and with it the
        // creation order.
        std::erase_if(live_, [this](std::uint32_t i) {
            return slots_[i].state != State::Live || slots_[i].inSequence;
        });
        adopted_ = false;
    }
    // Freed only now: a callback of an ended tween may still have been running above.
    if (freeHead_ > 0 && freeHead_ * 2 >= free_.size()) {
        // Waiting until at least half of the queue is used up means an erase moves no more entries
        // than were taken: with 100 entries and 50 taken, it moves the 50 left.
        free_.erase(free_.begin(), free_.begin() + std::ptrdiff_t(freeHead_));
        freeHead_ = 0;
    }
    // The slots keep their Dead state and generation while queued, so IsComplete still answers.
    // Taking from the front and adding at the back puts off their reuse as long as the queue
    // allows.
    for (std::uint32_t i : dying_) free_.push_back(i);
    dying_.clear();
}

std::size_t TweenSystem::ActiveCount() const {
    return activeCount_;
}

// The three arrays grow together so that one index fits them all. Growth may move the slots, so a
// Slot reference must not be used after a call that can start a tween.
std::uint32_t TweenSystem::Allocate(Kind kind) {
    std::uint32_t i;
    if (freeHead_ < free_.size()) {
        i = free_[freeHead_++];
    } else {
        i = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        cold_.emplace_back();
        setters_.emplace_back();
        // Room made as the pool grows, so that ending tweens in a frame never allocates: the free queue
        // holds at most every slot, plus as many already taken from its front before it is compacted.
        if (dying_.capacity() < slots_.capacity()) dying_.reserve(slots_.capacity());
        if (free_.capacity() < 2 * slots_.capacity()) free_.reserve(2 * slots_.capacity());
    }
    Slot& s = slots_[i];
    // A new generation makes handles to the slot's former tween stale. 0 is skipped when the
    // counter wraps, because default-made handles carry it.
    std::uint32_t generation = s.generation + 1;
    if (generation == 0) generation = 1;
    s = Slot{};
    s.generation = generation;
    s.kind = kind;
    s.state = State::Live;
    if (kind == Kind::Sequence) s.ease = Ease::Linear;
    cold_[i] = Cold{};
    setters_[i] = nullptr;
    live_.push_back(i);
    ++activeCount_;
    return i;
}

Tween TweenSystem::HandleOf(std::uint32_t i) const {
    Tween t;
    t.system_ = serial_;
    t.index_ = i;
    t.generation_ = slots_[i].generation;
    return t;
}

// Reads nothing from the transform's pose; ReadStart does that when the delay is over. What `to`
// holds depends on the kind: x for a float or an axis, xyz for a vector, Euler degrees for
// RotateBy, a quaternion for LocalRotate.
Tween TweenSystem::Create(Kind kind, Transform* transform, int axis, Vec4 to, float duration) {
    const std::uint32_t i = Allocate(kind);
    Slot& s = slots_[i];
    SetDuration(s, duration);
    s.axis = static_cast<std::uint8_t>(std::clamp(axis, 0, 2));
    s.to = to;
    s.transform = transform;
    // SetTarget later replaces target but not owner. The owner ties the tween to the life of the
    // transform it writes to, whatever target the user picks.
    if (transform) s.owner = s.target = transform->gameObject().id();
    return HandleOf(i);
}

Tween TweenSystem::CreateFloat(std::function<float()> get, std::function<void(float)> set, float to,
                               float duration) {
    Tween t = Create(Kind::Float, nullptr, 0, Vec4(to, 0, 0, 0), duration);
    // The getter is needed once, in ReadStart, and lies with the cold data; the setter runs at
    // each advance and has an array of its own.
    cold_[t.index_].get = std::move(get);
    setters_[t.index_] = std::move(set);
    return t;
}

// Begins with a duration of 0 and grows as items are added. If it is still empty at its first
// advance it completes there, as PassAt treats a duration of 0 as ended.
Sequence TweenSystem::CreateSequence() {
    Tween t = Create(Kind::Sequence, nullptr, 0, Vec4(0.0f), 0.0f);
    Sequence s;
    static_cast<Tween&>(s) = t;
    return s;
}

// Also finds tweens that have ended, until reuse changes the slot's generation; IsComplete depends
// on that. Code that changes a tween goes through GetLive instead.
TweenSystem::Slot* TweenSystem::Get(const Tween& t) {
    if (t.index_ >= slots_.size()) return nullptr;
    Slot& s = slots_[t.index_];
    return s.generation == t.generation_ && s.state != State::Free ? &s : nullptr;
}
const TweenSystem::Slot* TweenSystem::Get(const Tween& t) const {
    return const_cast<TweenSystem*>(this)->Get(t);
}
TweenSystem::Slot* TweenSystem::GetLive(const Tween& t) {
    Slot* s = Get(t);
    return s && s->state == State::Live ? s : nullptr;
}

// A generation of 0 means no object was set, which is not the same as a destroyed one: a float
// tween without a target lives on. The second lookup is skipped in the usual case where target and
// owner are the same.
SKYCROWD_TWEEN_INLINE bool TweenSystem::TargetsAlive(const Slot& s) const {
    if (s.owner.generation != 0 && !Object::Find(s.owner)) return false;
    if (s.target.generation != 0 && !(s.target == s.owner) && !Object::Find(s.target)) return false;
    return true;
}

// Seconds from creation to the end, with the delay counted once: a delay of 0.5 and 3 loops of 2
// give 6.5. An endless tween counts as one pass, which is what limits an endless child of a
// sequence.
double TweenSystem::Span(const Slot& s) const {
    return double(s.delay) + double(s.duration) * (s.loops < 0 ? 1 : s.loops);
}

// The one place that may write duration, as rate has to stay its inverse for PassAt. Negative
// lengths become 0, and a length of 0 gets a rate of 0 instead of a division by zero.
void TweenSystem::SetDuration(Slot& s, float seconds) {
    s.duration = std::max(0.0f, seconds);
    s.rate = s.duration > 0.0f ? 1.0 / double(s.duration) : 0.0;
}

// Splits the time since the delay into a pass and a fraction of it. With 3 Restart loops of 2
// seconds, 4.5 gives 2.25 passes: index 2, fraction 0.25. At 6, less the tolerance, it reports
// index 2, fraction 1 and ended.
SKYCROWD_TWEEN_INLINE TweenSystem::Pass TweenSystem::PassAt(const Slot& s, double local) const {
    Pass p{0, 1.0f, true};
    if (s.duration <= 0.0f) {
        p.index = s.loops > 0 ? s.loops - 1 : 0;
    } else if (s.loops >= 0 && local >= double(s.duration) * s.loops - kEndTolerance) {
        p.index = s.loops - 1;
    } else {
        // Multiply and truncate instead of divide and floor: this runs for every tween every frame.
        const double passes = local * s.rate;
        // Truncation equals floor only from 0 upwards; Evaluate, EvaluateSequence and Kill raise a
        // negative local to 0 before they call.
        p.index = static_cast<std::int64_t>(passes);
        p.fraction = float(passes - double(p.index));
        p.ended = false;
    }
    // Mirrored before the ease is applied, so a backward pass retraces the forward one. Two Yoyo
    // loops end at index 1, where the final fraction 1 becomes 0: the start value.
    if (s.loopType == LoopType::Yoyo && (p.index & 1)) p.fraction = 1.0f - p.fraction;
    return p;
}

SKYCROWD_TWEEN_INLINE float TweenSystem::EaseAt(std::uint32_t i, float fraction) const {
    const Slot& s = slots_[i];
    return s.hasCurve ? cold_[i].curve.Evaluate(fraction) : EaseValue(s.ease, fraction);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Evaluation
//
// Every tween is a function of its own position (seconds, delay included). Top-level tweens move theirs
// by the frame time; children are moved by their sequence, forwards or backwards.

void TweenSystem::Evaluate(std::uint32_t i, double position, bool child) {
    // The slot is indexed each time rather than held by reference, because the getter, setter and
    // handlers called below may grow the pool. They may also kill this tween, hence the state test
    // after each.
    if (slots_[i].kind == Kind::Sequence) {
        EvaluateSequence(i, position, child);
        return;
    }
    double local = position - slots_[i].delay;
    // InDelay counts only before the start. A child that has started can be taken back to exactly
    // the end of its delay, and must then set its start value instead of waiting.
    if (local < 0 || (!slots_[i].started && InDelay(slots_[i].delay, local))) {
        if (!slots_[i].started) return;
        local = 0;  // a sequence played back into the delay: the start value
    }
    if (!slots_[i].started) {
        // Set before ReadStart: a getter that calls Kill(true) on its own tween comes back into
        // Evaluate, and would otherwise read the start again without end.
        slots_[i].started = true;
        ReadStart(i);
        if (slots_[i].state != State::Live) return;
    }
    const Pass pass = PassAt(slots_[i], local);
    Apply(i, EaseAt(i, pass.fraction));
    if (slots_[i].state != State::Live) return;
    if (slots_[i].hasUpdate) {
        Call(cold_[i].onUpdate);
        if (slots_[i].state != State::Live) return;
    }
    Reached(i, pass.ended, child);
}

// Turns the position into an eased playhead in seconds and drives the children from the last
// playhead to this one. The ease therefore bends the children's time: with InQuad, a sequence of 2
// seconds is at fraction 0.5 after 1 second, but its playhead is at 0.5 seconds.
void TweenSystem::EvaluateSequence(std::uint32_t i, double position, bool child) {
    double local = position - slots_[i].delay;
    if (local < 0 || (!slots_[i].started && InDelay(slots_[i].delay, local))) {
        if (!slots_[i].started) return;
        local = 0;
    }
    if (!slots_[i].started) {
        slots_[i].started = true;
        cold_[i].pass = 0;
        // -1 lies before the timeline, so that a callback at time 0 passes the test start > from
        // in the first Drive.
        cold_[i].playhead = -1;
    }
    const Slot& s = slots_[i];
    const Pass pass = PassAt(s, local);
    // What is needed later is copied out of the slot here, since callbacks run by Drive may grow
    // the pool and leave s dangling.
    const double length = s.duration;
    const double head = double(EaseAt(i, pass.fraction)) * length;
    const std::int64_t lastPass = cold_[i].pass;
    const double lastHead = cold_[i].playhead;
    const bool yoyo = s.loopType == LoopType::Yoyo;

    auto live = [&] { return slots_[i].state == State::Live; };
    if (pass.index == lastPass) {
        // In an odd Yoyo pass the head falls from step to step, so this same call then drives
        // backwards.
        Drive(i, lastHead, head);
    } else if (!yoyo) {
        // Finish the pass, rewind every child to its start (backwards, so the earliest wins), play on.
        Drive(i, lastHead, length);
        if (live()) Drive(i, length, 0);
        // Starting from -1 instead of 0 lets callbacks at time 0 run again. With a length of 2,
        // going from 1.9 to 0.1 of the next pass drives 1.9 to 2, 2 to 0, then -1 to 0.1.
        if (live()) Drive(i, -1, head);
    } else if (lastPass % 2 == 0) {
        // An even pass runs forwards, so it first plays to the end and then turns. With a length
        // of 2, linear ease and a last head of 1.9, 0.2 seconds more drive 1.9 to 2 and back to
        // 1.9.
        Drive(i, lastHead, length);
        if (live()) Drive(i, length, head);
    } else {
        // An odd pass ends at 0, and the next one starts from -1 so that callbacks at time 0 are
        // passed again.
        Drive(i, lastHead, 0);
        if (live()) Drive(i, -1, head);
    }
    if (!live()) return;
    cold_[i].pass = pass.index;
    cold_[i].playhead = head;
    if (slots_[i].hasUpdate) {
        Call(cold_[i].onUpdate);
        if (!live()) return;
    }
    Reached(i, pass.ended, child);
}

// Brings each item from one playhead to another. Between them a child is not sampled; it is
// evaluated once, for the time `to`.
void TweenSystem::Drive(std::uint32_t seq, double from, double to) {
    const bool forward = to >= from;
    // Items added by callbacks during this walk wait for the next one.
    const std::size_t count = cold_[seq].items.size();
    for (std::size_t n = 0; n < count; ++n) {
        if (slots_[seq].state != State::Live) return;
        // Items are kept in the order they were added, not by start time. Going backwards in
        // reverse order lets the item added first write last when several animate the same value.
        const std::size_t k = forward ? n : count - 1 - n;
        Item& item = cold_[seq].items[k];
        if (item.index == kNone) {
            // The range leaves out `from` and includes `to`: a callback at 1 runs in the step from
            // 0.5 to 1 and not again in the one from 1 to 1.5.
            if (forward && item.start > from && item.start <= to) Call(item.callback);
            continue;
        }
        const std::uint32_t c = item.index;
        const Slot& child = slots_[c];
        // A child killed on its own stays in the items. Its slot may serve another tween by now,
        // which the generation reveals.
        if (child.generation != item.generation || child.state != State::Live) continue;
        if (!TargetsAlive(child)) {
            Die(c, false);
            continue;
        }
        // Not reached yet; a child starting where the timeline ends is reached by the end itself.
        if (item.played < 0 && to < slots_[seq].duration && InDelay(item.start, to - item.start)) continue;
        // For a child at 1 with a span of 0.5, a head of 1.25 gives 0.25, and heads of 3 and 4
        // both give 0.5. The second 0.5 equals item.played and is skipped, so a finished child
        // does not keep overwriting its value.
        const double p = std::clamp(to - double(item.start), 0.0, Span(child));
        if (p == item.played) continue;
        // Stored before Evaluate, because a callback in there may add items and move this one in
        // memory.
        item.played = p;
        Evaluate(c, p, true);
    }
}

// Runs once per tween, as started is not reset afterwards. Later loops, and a sequence playing
// again, reuse the start value found here.
void TweenSystem::ReadStart(std::uint32_t i) {
    Slot& s = slots_[i];
    Transform* t = s.transform;
    switch (s.kind) {
        case Kind::Float: {
            const float v = cold_[i].get ? cold_[i].get() : 0.0f;
            slots_[i].from.x = v;  // the getter may have grown the pool
            break;
        }
        case Kind::WorldAxis:
            s.from.x = WorldPosition(*t)[s.axis];
            break;
        case Kind::LocalAxis:
            s.from.x = t->localPosition()[s.axis];
            break;
        case Kind::WorldPosition:
            s.from = Vec4(WorldPosition(*t), 0.0f);
            break;
        case Kind::LocalPosition:
            s.from = Vec4(t->localPosition(), 0.0f);
            break;
        case Kind::LocalScale:
            s.from = Vec4(t->localScale(), 0.0f);
            break;
        case Kind::LocalRotate: {
            // Slerp set up once: the short way (flip the end into the start's hemisphere), its angle, 1/sin.
            const Quat a = t->localRotation();
            Quat b = QuatFromXYZW(s.to);
            float c = glm::dot(a, b);
            if (c < 0.0f) {
                // b and -b are the same rotation; the sign only decides which way round the
                // interpolation goes.
                b = -b;
                c = -c;
            }
            s.from = QuatXYZW(a);
            s.to = QuatXYZW(b);
            // For a quarter turn c is about 0.707 and the angle 0.785. From 0.9995 on, the angle
            // is at most about 0.03 and its sine a poor divisor, and rounding could even push c
            // past 1, where acos fails. An amount of 0 keeps inverseSine at 0, which sends Apply
            // to Nlerp.
            s.amount = c < 0.9995f ? std::acos(c) : 0.0f;
            s.inverseSine = s.amount > 0.0f ? 1.0f / std::sin(s.amount) : 0.0f;
            break;
        }
        case Kind::RotateBy: {
            // For this kind `from` is the rotation reached so far, used when several axes turn,
            // and amount is the eased fraction already applied, not an angle as in LocalRotate.
            s.from = QuatXYZW(kIdentity);
            s.amount = 0;
            const int turning = (s.to.x != 0.0f) + (s.to.y != 0.0f) + (s.to.z != 0.0f);
            // With no turning axis at all this yields axis 1 with an angle of 0, which changes
            // nothing.
            s.axis = turning > 1 ? kManyAxes : s.to.x != 0.0f ? 0 : s.to.z != 0.0f ? 2 : 1;
            break;
        }
        case Kind::Sequence:
            break;
    }
}

// Sets the value at the eased fraction e. Back eases and curves can take e outside 0..1, and the
// lerps then extrapolate. Transforms are used without a test, so callers must have passed
// TargetsAlive first.
SKYCROWD_TWEEN_INLINE void TweenSystem::Apply(std::uint32_t i, float e) {
    Slot& s = slots_[i];
    Transform* t = s.transform;
    switch (s.kind) {
        case Kind::Float:
            if (setters_[i]) setters_[i](LerpExact(s.from.x, s.to.x, e));
            break;
        case Kind::WorldAxis:
            SetWorldPosition(*t, WithAxis(WorldPosition(*t), s.axis, LerpExact(s.from.x, s.to.x, e)));
            break;
        case Kind::LocalAxis:
            t->SetLocalPosition(WithAxis(t->localPosition(), s.axis, LerpExact(s.from.x, s.to.x, e)));
            break;
        case Kind::WorldPosition:
            SetWorldPosition(*t, LerpExact(Vec3(s.from), Vec3(s.to), e));
            break;
        case Kind::LocalPosition:
            t->SetLocalPosition(LerpExact(Vec3(s.from), Vec3(s.to), e));
            break;
        case Kind::LocalScale:
            t->SetLocalScale(LerpExact(Vec3(s.from), Vec3(s.to), e));
            break;
        case Kind::LocalRotate: {
            const Quat a = QuatFromXYZW(s.from), b = QuatFromXYZW(s.to);
            if (e == 1.0f || e == 0.0f) {
                t->SetLocalRotation(e == 1.0f ? b : a);
            } else if (s.inverseSine == 0.0f) {
                t->SetLocalRotation(Nlerp(a, b, e));
            } else {
                // a·cos(eθ) + c·sin(eθ), c the unit quaternion orthogonal to a towards b: one sincos a step.
                const Quat c = (b - a * glm::dot(a, b)) * s.inverseSine;
                const float angle = e * s.amount;
                t->SetLocalRotation(a * std::cos(angle) + c * std::sin(angle));
            }
            break;
        }
        case Kind::RotateBy: {
            if (e == s.amount) break;
            // Only the change since the last advance is applied; the changes multiply up to the whole
            // rotation, however many turns it holds, and leave room for other rotation tweens.
            const Vec3 angles(s.to);
            Quat change;
            if (s.axis != kManyAxes) {
                // About one axis the change is itself a rotation about that axis: one sincos.
                Vec3 axis(0.0f);
                axis[s.axis] = 1.0f;
                // For 720 degrees, going from 0.25 to 0.30 turns by 36. Moving backwards makes the
                // difference negative and takes the turn back.
                change = glm::angleAxis((e - s.amount) * angles[s.axis] * kDeg2Rad, axis);
            } else {
                // `now` is the whole rotation at e, and `from` the whole rotation at the last
                // advance. Their quotient is the step in between, so `from` must be updated each
                // time.
                const Quat now = EulerToQuat(angles * e);
                change = now * glm::inverse(QuatFromXYZW(s.from));
                s.from = QuatXYZW(now);
            }
            // Multiplying from the left turns about the parent's axes; from the right it would
            // turn about the object's own.
            t->SetLocalRotation(change * t->localRotation());
            s.amount = e;
            break;
        }
        case Kind::Sequence:
            break;
    }
}

SKYCROWD_TWEEN_INLINE void TweenSystem::Reached(std::uint32_t i, bool ended, bool child) {
    Slot& s = slots_[i];
    const bool wasAtEnd = s.atEnd;
    // Completion counts on arrival, not while resting at the end. A child that is moved back
    // clears the flag, so its handler runs again when the next loop brings it to the end.
    s.atEnd = ended;
    if (!ended || wasAtEnd) return;
    if (!child) {
        Complete(i);
        return;
    }
    if (s.hasComplete) Call(cold_[i].onComplete);
}

// The tween dies before its handler runs: inside the handler IsActive is false, IsComplete is
// true, and a Kill on the same handle does nothing.
void TweenSystem::Complete(std::uint32_t i) {
    Die(i, true);
    if (slots_[i].hasComplete) Call(cold_[i].onComplete);
}

// Runs no callbacks and does not free the slot; Step does that later. The state test lets an index
// enter dying_ once per life, as a second entry would hand one slot to two tweens.
void TweenSystem::Die(std::uint32_t i, bool completed) {
    Slot& s = slots_[i];
    if (s.state != State::Live) return;
    s.state = State::Dead;
    s.completed = completed;
    --activeCount_;
    dying_.push_back(i);
    if (s.kind != Kind::Sequence) return;
    for (const Item& item : cold_[i].items)
        if (item.index != kNone && slots_[item.index].generation == item.generation)
            Die(item.index, completed);
}

void TweenSystem::Kill(std::uint32_t i, bool complete) {
    Slot& s = slots_[i];
    if (s.state != State::Live) return;
    // With its target gone there is nowhere to set an end value, so even Kill(true) ends the tween
    // silently.
    if (!complete || !TargetsAlive(s)) {
        Die(i, false);
        return;
    }
    // An endless tween finishes the pass it is in.
    if (s.loops < 0) {
        // Makes the tween finite, ending with the current pass: at 5 seconds with passes of 2, the
        // index is 2, loops becomes 3 and the end lies at 6. An endless child keeps pass 0 and so
        // gets one loop.
        std::int64_t pass = 0;
        if (s.kind == Kind::Sequence)
            pass = s.started ? cold_[i].pass : 0;
        else if (!s.inSequence)
            pass = PassAt(s, std::max(0.0, s.position - s.delay)).index;
        s.loops = int(std::min<std::int64_t>(pass + 1, std::numeric_limits<int>::max()));
    } else if (s.kind == Kind::Sequence && s.started) {
        // A sequence would replay its children and callbacks for every pass it skips: end it in the
        // current pass instead, or the next one when a yoyo has to finish backwards.
        const std::int64_t pass = cold_[i].pass;
        if (pass < s.loops - 1) {
            // The last index must stay odd or even as planned, or the sequence would stop at the
            // wrong end. Of 5 Yoyo loops, a kill in pass 1 leaves 3 to go, an odd number, so loops
            // becomes 3 and it ends in pass 2, forwards like pass 4.
            const bool backwardsLeft = s.loopType == LoopType::Yoyo && ((s.loops - 1 - pass) & 1);
            s.loops = int(pass + 1 + (backwardsLeft ? 1 : 0));
        }
    }
    const double end = Span(s);
    const bool child = s.inSequence;
    if (!child) s.position = end;
    Evaluate(i, end, child);
    // A top-level tween normally dies in Reached during Evaluate. A child has at most run its
    // handler there, so it is ended here, and its sequence plays on without it.
    if (slots_[i].state == State::Live) Die(i, true);
}

int TweenSystem::KillTarget(ObjectId target, bool complete) {
    // Tweens without a target hold an unset id, so a search for an unset id would otherwise match
    // them.
    if (target.generation == 0) return 0;
    int count = 0;
    // Walks the pool rather than live_, from which the children of sequences are removed.
    const std::size_t n = slots_.size();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (slots_[i].state != State::Live || !(slots_[i].target == target)) continue;
        Kill(i, complete);
        ++count;
    }
    return count;
}

bool TweenSystem::AddToSequence(std::uint32_t seq, const Tween& child, float start) {
    // The serial is compared first because an index means nothing in another system's pool.
    Slot* c = child.system_ == serial_ ? GetLive(child) : nullptr;
    const char* refusal = nullptr;
    if (!c)
        refusal = "the tween has ended or belongs to another world";
    else if (c->inSequence)
        refusal = "the tween is in a sequence already";
    // Climbs from the sequence through its parents. If A holds B, adding A to B meets A on the way
    // up and is refused; such a loop would make Drive and Die recurse forever.
    for (std::uint32_t p = seq; !refusal && p != kNone; p = slots_[p].parent)
        if (p == child.index_) refusal = "a sequence cannot hold itself";
    if (refusal) {
        Log::Warning(std::string("Sequence: tween not added: ") + refusal);
        return false;
    }
    c->inSequence = true;
    c->parent = seq;
    // inSequence stops Step from advancing the child at once; this flag makes the end of the next
    // Step drop it from live_.
    adopted_ = true;
    const double span = Span(*c);
    Item item;
    item.start = std::max(0.0f, start);
    item.index = child.index_;
    item.generation = child.generation_;
    cold_[seq].items.push_back(std::move(item));
    cold_[seq].lastStart = std::max(0.0f, start);
    Slot& s = slots_[seq];
    // The timeline grows but never shrinks here: with a length of 2, a span of 1 placed at 0.5
    // leaves it at 2, and a span of 3 makes it 3.5.
    SetDuration(s, std::max(s.duration, float(std::max(0.0f, start) + span)));
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Handles

TweenSystem* Tween::System() const {
    return system_ ? TweenSystem::FromSerial(system_) : nullptr;
}

Tween& Tween::SetEase(Ease ease) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            s->ease = ease;
            // The last call wins: the old curve stays in cold_, but EaseAt no longer reads it.
            s->hasCurve = false;
        }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            sys->cold_[index_].curve = curve;
            s->hasCurve = true;
        }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) s->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            // PassAt and Kill rely on loops being -1 or at least 1, so 0 becomes 1 and any
            // negative count becomes -1.
            s->loops = count < 0 ? -1 : std::max(1, count);
            s->loopType = type;
        }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            // Mirrors in the slot whether a handler exists, so that cold_ is read only when there
            // is one. Flag and pointer must change together.
            s->hasComplete = bool(fn);
            sys->cold_[index_].onComplete =
                fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
        }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            // This flag also takes the tween off the short path in Step, which does not call
            // onUpdate.
            s->hasUpdate = bool(fn);
            sys->cold_[index_].onUpdate =
                fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
        }
    return *this;
}

Tween& Tween::SetTarget(Object* target) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) s->target = target ? target->id() : ObjectId{};
    return *this;
}

void Tween::Kill(bool complete) {
    if (TweenSystem* sys = System())
        if (sys->GetLive(*this)) sys->Kill(index_, complete);
}

bool Tween::IsActive() const {
    const TweenSystem* sys = System();
    const auto* s = sys ? sys->Get(*this) : nullptr;
    return s && s->state == TweenSystem::State::Live;
}

bool Tween::IsComplete() const {
    const TweenSystem* sys = System();
    // Get rather than GetLive, since a completed tween is no longer live when this question
    // matters.
    const auto* s = sys ? sys->Get(*this) : nullptr;
    return s && s->completed;
}

Sequence& Sequence::Append(Tween tween) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) sys->AddToSequence(index_, tween, s->duration);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    if (TweenSystem* sys = System())
        if (sys->GetLive(*this)) sys->AddToSequence(index_, tween, sys->cold_[index_].lastStart);
    return *this;
}

Sequence& Sequence::Insert(float time, Tween tween) {
    if (TweenSystem* sys = System())
        if (sys->GetLive(*this)) sys->AddToSequence(index_, tween, time);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this))
            TweenSystem::SetDuration(*s, s->duration + std::max(0.0f, seconds));
    return *this;
}

// Leaves both the length and lastStart alone, so a Join after it still starts with the last tween
// added, not at the callback.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (TweenSystem* sys = System())
        if (auto* s = sys->GetLive(*this)) {
            TweenSystem::Item item;
            item.start = s->duration;
            item.callback = std::make_shared<std::function<void()>>(std::move(fn));
            sys->cold_[index_].items.push_back(std::move(item));
        }
    return *this;
}

float Sequence::Duration() const {
    const TweenSystem* sys = System();
    const auto* s = sys ? sys->Get(*this) : nullptr;
    return s ? s->duration : 0.0f;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Starting tweens

namespace Tweens {

using Kind = TweenSystem::Kind;

Tween To(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    return CurrentSystem().CreateFloat(std::move(get), std::move(set), to, duration);
}

Tween MoveX(Transform& t, float to, float d) {
    // Vec4(to) fills all four components; the axis kinds read x alone, whichever axis they move.
    return CurrentSystem().Create(Kind::WorldAxis, &t, 0, Vec4(to), d);
}
Tween MoveY(Transform& t, float to, float d) {
    return CurrentSystem().Create(Kind::WorldAxis, &t, 1, Vec4(to), d);
}
Tween MoveZ(Transform& t, float to, float d) {
    return CurrentSystem().Create(Kind::WorldAxis, &t, 2, Vec4(to), d);
}
Tween LocalMoveX(Transform& t, float to, float d) {
    return CurrentSystem().Create(Kind::LocalAxis, &t, 0, Vec4(to), d);
}
Tween LocalMoveY(Transform& t, float to, float d) {
    return CurrentSystem().Create(Kind::LocalAxis, &t, 1, Vec4(to), d);
}
Tween LocalMoveZ(Transform& t, float to, float d) {
    return CurrentSystem().Create(Kind::LocalAxis, &t, 2, Vec4(to), d);
}
Tween Move(Transform& t, Vec3 to, float d) {
    return CurrentSystem().Create(Kind::WorldPosition, &t, 0, Vec4(to, 0), d);
}
Tween LocalMove(Transform& t, Vec3 to, float d) {
    return CurrentSystem().Create(Kind::LocalPosition, &t, 0, Vec4(to, 0), d);
}
Tween Scale(Transform& t, Vec3 to, float d) {
    return CurrentSystem().Create(Kind::LocalScale, &t, 0, Vec4(to, 0), d);
}
Tween LocalRotate(Transform& t, Vec3 eulerDegrees, float d) {
    return CurrentSystem().Create(Kind::LocalRotate, &t, 0, QuatXYZW(EulerToQuat(eulerDegrees)), d);
}
Tween RotateBy(Transform& t, Vec3 eulerDegrees, float d) {
    // The angles are passed on as they are: a quaternion cannot tell 360 degrees from none, and
    // full turns would be lost.
    return CurrentSystem().Create(Kind::RotateBy, &t, 0, Vec4(eulerDegrees, 0), d);
}

engine::Sequence Sequence() {
    return CurrentSystem().CreateSequence();
}

int Kill(const Object* target, bool complete) {
    return target ? CurrentSystem().KillTarget(target->id(), complete) : 0;
}

WaitUntil WaitForCompletion(Tween tween) {
    // The handle is captured by value and polled. If its world goes away IsActive turns false, so
    // the wait condition holds then too.
    return WaitUntil([tween] { return !tween.IsActive(); });
}

std::size_t ActiveCount() {
    return CurrentSystem().ActiveCount();
}

}  // namespace Tweens
}  // namespace engine
