/*
 * Builds the figure's poses from clip time and fires the events that playback passes. Each pose
 * function fills a Degrees with Euler angles, from sine waves or from eased key poses, and ToPose
 * turns it into quaternions. Library ties those functions to a name, length, loop flag and events,
 * and FindClip hands out pointers into it. FireClipEvents works apart from the poses: it collects
 * the events due in a time interval, sorts them and invokes their operations on the target's
 * components. Times inside a pose function must agree with the length and events given in Library.
 */
#include "engine/anim/Clip.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>

#include "engine/content/Methods.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// Clips are written in Euler degrees per bone. Signs, for bones in their rest direction:
//   limbs hanging down: x < 0 swings them forward, x > 0 back; z > 0 moves them towards +x (the right).
//   knees bend with x > 0, elbows with x < 0; the spine leans forward with x > 0.
struct Degrees {
    // Angles start at zero and the hips at rest height, so a pose sets only the bones that differ
    // from rest.
    std::array<Vec3, kBoneCount> e{};
    float hips = FigureRest::hipsHeight;

    Vec3& operator[](Bone b) { return e[std::size_t(b)]; }
    FigurePose ToPose() const {
        FigurePose p;
        for (std::size_t i = 0; i < kBoneCount; ++i) p.rotation[i] = EulerToQuat(e[i]);
        p.hipsHeight = hips;
        return p;
    }
};

// Blends the angles themselves, before any conversion to quaternions, so a bone sweeps through the
// degrees between its two keys even on turns where a quaternion blend could take another way
// round.
Degrees LerpDegrees(const Degrees& a, const Degrees& b, float t) {
    Degrees out;
    for (std::size_t i = 0; i < kBoneCount; ++i) out.e[i] = Lerp(a.e[i], b.e[i], t);
    out.hips = Lerp(a.hips, b.hips, t);
    return out;
}

// Key poses eased with smoothstep; before the first key the first, after the last the last.
Degrees Keys(float t, std::initializer_list<std::pair<float, Degrees>> keys) {
    // Needs at least one key, with times in ascending order.
    const auto* prev = keys.begin();
    if (t <= prev->first) return prev->second;
    for (const auto* k = keys.begin() + 1; k != keys.end(); ++k) {
        if (t <= k->first) {
            // The floor on the divisor matters only for keys less than a microsecond apart. In
            // Jump, t = 0.29 lies halfway from crouch (0.18) to stretch (0.4), so u is 0.5 before
            // and after easing and the hips are at 0.875.
            float u = (t - prev->first) / std::max(k->first - prev->first, 1e-6f);
            u = u * u * (3.0f - 2.0f * u);
            return LerpDegrees(prev->second, k->second, u);
        }
        prev = k;
    }
    return prev->second;
}

// One full turn per length. A looping pose passes the same length that Library registers for it;
// if the two differ, the pose jumps where the loop wraps.
float Phase(float t, float length) {
    return 2.0f * kPi * t / length;
}

// Arms held out sideways by `deg` (both sides mirror).
void ArmsOut(Degrees& d, float deg) {
    // Sets only z, so a forward or backward swing already stored in x is kept, and a later call
    // replaces an earlier spread.
    d[Bone::UpperArmL].z = -deg;
    d[Bone::UpperArmR].z = deg;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The unit's clips

FigurePose Idle(float t) {
    const float b = std::sin(Phase(t, 2.5f));
    Degrees d;
    d[Bone::Spine].x = 1.5f + 1.5f * b;
    // The head turns against the spine's sway, cancelling part of it.
    d[Bone::Head].x = -b;
    ArmsOut(d, 4.0f + 2.0f * b);
    d[Bone::LowerArmL].x = d[Bone::LowerArmR].x = -8.0f;
    d.hips = FigureRest::hipsHeight + 0.005f * b;
    return d.ToPose();
}

FigurePose Run(float t) {
    const float p = Phase(t, 0.6f), s = std::sin(p), c = std::cos(p);
    Degrees d;
    // The legs swing in opposition, and each arm swings against the leg on its own side.
    d[Bone::UpperLegL].x = -40.0f * s;
    d[Bone::UpperLegR].x = 40.0f * s;
    // The knee folds while the leg swings forward and opens for the plant.
    d[Bone::LowerLegL].x = 15.0f + 55.0f * std::max(0.0f, c);
    d[Bone::LowerLegR].x = 15.0f + 55.0f * std::max(0.0f, -c);
    d[Bone::UpperArmL].x = 35.0f * s;
    d[Bone::UpperArmR].x = -35.0f * s;
    ArmsOut(d, 8.0f);
    d[Bone::LowerArmL].x = d[Bone::LowerArmR].x = -70.0f;
    d[Bone::Spine].x = 12.0f;
    d[Bone::Spine].y = 8.0f * s;
    d[Bone::Head].x = -6.0f;
    // The absolute value gives two rises per cycle, one for each step: 0.96 at t = 0, 0.92 at t =
    // 0.15, 0.96 again at t = 0.3.
    d.hips = 0.92f + 0.04f * std::abs(c);
    return d.ToPose();
}

// Each key is a complete pose, so a bone it leaves out returns to rest and does not carry over
// from the key before. The clip ends in the ready pose, not back at stand.
FigurePose Jump(float t) {
    Degrees stand;
    ArmsOut(stand, 5.0f);
    Degrees crouch;
    crouch.hips = 0.7f;
    crouch[Bone::UpperLegL].x = crouch[Bone::UpperLegR].x = -70.0f;
    crouch[Bone::LowerLegL].x = crouch[Bone::LowerLegR].x = 110.0f;
    crouch[Bone::Spine].x = 30.0f;
    crouch[Bone::UpperArmL].x = crouch[Bone::UpperArmR].x = 45.0f;
    crouch[Bone::LowerArmL].x = crouch[Bone::LowerArmR].x = -20.0f;
    Degrees stretch;
    stretch.hips = 1.05f;
    stretch[Bone::LowerLegL].x = stretch[Bone::LowerLegR].x = 5.0f;
    stretch[Bone::Spine].x = -5.0f;
    stretch[Bone::UpperArmL].x = stretch[Bone::UpperArmR].x = -160.0f;
    stretch[Bone::LowerArmL].x = stretch[Bone::LowerArmR].x = -10.0f;
    Degrees tuck;
    tuck.hips = 0.95f;
    tuck[Bone::UpperLegL].x = tuck[Bone::UpperLegR].x = -45.0f;
    tuck[Bone::LowerLegL].x = tuck[Bone::LowerLegR].x = 80.0f;
    tuck[Bone::Spine].x = 15.0f;
    ArmsOut(tuck, 70.0f);
    Degrees ready;
    ready.hips = 0.9f;
    ready[Bone::UpperLegL].x = ready[Bone::UpperLegR].x = -20.0f;
    ready[Bone::LowerLegL].x = ready[Bone::LowerLegR].x = 40.0f;
    ready[Bone::Spine].x = 20.0f;
    ArmsOut(ready, 80.0f);
    return Keys(t, {{0.0f, stand}, {0.18f, crouch}, {0.4f, stretch}, {0.7f, tuck}, {1.0f, ready}}).ToPose();
}

FigurePose Fly(float t) {
    const float p = Phase(t, 1.4f), s = std::sin(p);
    Degrees d;
    // Hips turned forward: the spine points along +z, the legs trail behind, the front faces down.
    d[Bone::Hips].x = 90.0f;
    d.hips = 0.35f;
    d[Bone::Spine].x = -10.0f;
    d[Bone::Head].x = -30.0f;
    // The arms are spread close to level and rock by 4 degrees, while the legs shift between 0 and
    // 10 degrees in opposite phase.
    ArmsOut(d, 85.0f - 4.0f * s);
    d[Bone::UpperLegL].x = 5.0f + 5.0f * s;
    d[Bone::UpperLegR].x = 5.0f - 5.0f * s;
    d[Bone::LowerLegL].x = d[Bone::LowerLegR].x = 10.0f;
    return d.ToPose();
}

FigurePose Fight(float t) {
    // Kick pulse: up from 0.2 s, leg fully out at 0.4 s (the event), back by 0.6 s.
    const float k = (t > 0.2f && t < 0.6f) ? std::sin(kPi * (t - 0.2f) / 0.4f) : 0.0f;
    Degrees d;
    d.hips = 0.93f;
    // The spine goes from an 8 degree forward lean to 10 degrees back at the height of the kick.
    d[Bone::Spine].x = 8.0f - 18.0f * k;
    d[Bone::UpperArmL].x = d[Bone::UpperArmR].x = -50.0f;
    ArmsOut(d, 15.0f);
    d[Bone::LowerArmL].x = d[Bone::LowerArmR].x = -100.0f;
    d[Bone::UpperLegL].x = -15.0f;
    d[Bone::LowerLegL].x = 25.0f;
    // At t = 0.4, k is 1: the thigh reaches -85 and the knee opens to 5. Outside the pulse k is 0,
    // giving 10 and 35, so the loop joins without a jump.
    d[Bone::UpperLegR].x = 10.0f - 95.0f * k;
    d[Bone::LowerLegR].x = 5.0f + 30.0f * (1.0f - k);
    return d.ToPose();
}

FigurePose Dance(float t) {
    const float p = Phase(t, 1.0f), s = std::sin(p), s2 = std::sin(2.0f * p);
    Degrees d;
    d[Bone::Hips].z = 8.0f * s;
    // The doubled frequency with the absolute value lifts the hips four times per cycle, while the
    // sway to each side happens once.
    d.hips = 0.96f + 0.03f * std::abs(s2);
    d[Bone::Spine].z = -6.0f * s;
    d[Bone::Head].z = 10.0f * s;
    ArmsOut(d, 150.0f + 15.0f * s2);
    d[Bone::LowerArmL].z = -30.0f * s;
    d[Bone::LowerArmR].z = 30.0f * s;
    // Clamping the sine at 0 lets the legs take turns: the left bends in the first half of the
    // cycle, the right in the second.
    d[Bone::UpperLegL].x = -20.0f * std::max(0.0f, s);
    d[Bone::LowerLegL].x = 40.0f * std::max(0.0f, s);
    d[Bone::UpperLegR].x = -20.0f * std::max(0.0f, -s);
    d[Bone::LowerLegR].x = 40.0f * std::max(0.0f, -s);
    return d.ToPose();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The boss's clips

Degrees BossStance() {
    // Returned as degrees, not as a finished pose, so the boss clips can adjust single angles
    // before converting.
    Degrees d;
    d.hips = 0.96f;
    d[Bone::UpperLegL].z = -6.0f;
    d[Bone::UpperLegR].z = 6.0f;
    d[Bone::UpperLegL].x = d[Bone::UpperLegR].x = -4.0f;
    d[Bone::LowerLegL].x = d[Bone::LowerLegR].x = 8.0f;
    ArmsOut(d, 12.0f);
    d[Bone::LowerArmL].x = d[Bone::LowerArmR].x = -20.0f;
    d[Bone::Spine].x = 5.0f;
    return d;
}

FigurePose BossIdle(float t) {
    const float b = std::sin(Phase(t, 3.0f));
    Degrees d = BossStance();
    d[Bone::Spine].x += 3.0f * b;
    // Replaces the stance's spread of 12 instead of adding to it, while the spine and hips are
    // offsets on top of the stance.
    ArmsOut(d, 12.0f + 3.0f * b);
    d.hips += 0.01f * b;
    return d.ToPose();
}

FigurePose BossFight(float t) {
    const Degrees stance = BossStance();
    Degrees windup = stance;
    windup[Bone::Spine].x = -10.0f;
    windup[Bone::UpperLegR].x = -30.0f;
    windup[Bone::LowerLegR].x = 80.0f;
    ArmsOut(windup, 35.0f);
    // Copied from the wind-up, so the arms and the standing leg hold still while the right leg
    // shoots out.
    Degrees kick = windup;
    kick[Bone::Spine].x = -20.0f;
    kick[Bone::UpperLegR].x = -100.0f;
    kick[Bone::LowerLegR].x = 0.0f;
    // Two equal keys hold the leg out from 0.45 to 0.6. The first must stay at the time of the
    // "Kick" event in Library, and the stance at both ends closes the loop.
    return Keys(t, {{0.0f, stance}, {0.3f, windup}, {0.45f, kick}, {0.6f, kick}, {1.0f, stance}}).ToPose();
}

FigurePose BossDie(float t) {
    const Degrees stance = BossStance();
    Degrees stagger = stance;
    stagger.hips = 0.85f;
    stagger[Bone::Spine].x = -20.0f;
    ArmsOut(stagger, 120.0f);
    stagger[Bone::LowerLegL].x = stagger[Bone::LowerLegR].x = 30.0f;
    // Starts from rest, not from the stance, so the wide leg spread fades out during the fall.
    Degrees down;
    // Hips turned back: the spine lies along -z, the legs point forward, the front faces up.
    down[Bone::Hips].x = -90.0f;
    down.hips = 0.15f;
    ArmsOut(down, 90.0f);
    down[Bone::UpperLegL].x = down[Bone::UpperLegR].x = -20.0f;
    down[Bone::LowerLegL].x = down[Bone::LowerLegR].x = 20.0f;
    down[Bone::Head].x = 10.0f;
    // The last key sits at the clip's length. Halfway through the fall, at t = 0.75, the hips are
    // turned -45 degrees at height 0.5.
    return Keys(t, {{0.0f, stance}, {0.3f, stagger}, {1.2f, down}}).ToPose();
}

FigurePose BossDance(float t) {
    const float p = Phase(t, 0.8f), s = std::sin(p);
    Degrees d = BossStance();
    // The hips dip from 0.97 to 0.92 at the top of each leg lift, twice per cycle.
    d.hips = 0.97f - 0.05f * std::abs(s);
    d[Bone::Spine].z = 10.0f * s;
    // The arms pump in opposition around -90: when the left is at -30 the right is at -150.
    d[Bone::UpperArmL].x = -90.0f + 60.0f * s;
    d[Bone::UpperArmR].x = -90.0f - 60.0f * s;
    d[Bone::LowerArmL].x = d[Bone::LowerArmR].x = -60.0f;
    d[Bone::UpperLegL].x = -60.0f * std::max(0.0f, s);
    d[Bone::LowerLegL].x = 80.0f * std::max(0.0f, s);
    d[Bone::UpperLegR].x = -60.0f * std::max(0.0f, -s);
    d[Bone::LowerLegR].x = 80.0f * std::max(0.0f, -s);
    return d.ToPose();
}

std::map<std::string, Clip, std::less<>>& Library() {
    // Built on first use, so a clip registered before any lookup is not overwritten by a built-in.
    // Map entries stay put when others are added, which keeps the pointers from FindClip valid.
    static std::map<std::string, Clip, std::less<>> clips = [] {
        std::map<std::string, Clip, std::less<>> m;
        auto add = [&](const char* name, float length, bool loop, FigurePose (*fn)(float),
                       std::vector<ClipEvent> events = {}) {
            m[name] = Clip{name, length, loop, fn, std::move(events)};
        };
        add("Rest", 1.0f, true, [](float) { return FigurePose(); });
        add("Idle", 2.5f, true, Idle);
        add("Run", 0.6f, true, Run);
        add("Jump", 1.0f, false, Jump);
        add("Fly", 1.4f, true, Fly);
        // The event falls on the peak of the kick pulse in Fight; move both together.
        add("Fight", 0.8f, true, Fight, {{0.4f, "Kick"}});
        add("Dance", 1.0f, true, Dance);
        add("BossIdle", 3.0f, true, BossIdle);
        add("BossFight", 1.0f, true, BossFight, {{0.45f, "Kick"}});
        add("BossDie", 1.2f, false, BossDie);
        add("BossDance", 0.8f, true, BossDance);
        return m;
    }();
    return clips;
}

}  // namespace

const Clip* FindClip(std::string_view name) {
    auto& lib = Library();
    auto it = lib.find(name);
    return it == lib.end() ? nullptr : &it->second;
}

void RegisterClip(Clip clip) {
    // A length of zero or less would break the division by length elsewhere, so it becomes one
    // second.
    if (clip.length <= 0.0f) clip.length = 1.0f;
    std::string name = clip.name;
    // Assigning to an existing entry changes the clip in place, so pointers already handed out see
    // the new one.
    Library()[name] = std::move(clip);
}

bool FireClipEvents(GameObject& target, const Component& owner, const std::vector<ClipEvent>& events,
                    double from, double to, float length, bool loop) {
    // Written as a negated comparison so that a NaN bound is turned away as well as an empty or
    // backward interval.
    if (events.empty() || !(to > from) || length <= 0.0f) return false;
    constexpr int kMaxPasses = 4;
    std::vector<std::pair<double, const std::string*>> due;
    if (loop) {
        for (const ClipEvent& e : events) {
            // Passes k with from < e + k·length <= to.
            const double first = std::floor((from - e.time) / length) + 1.0;
            // With an event at 0.4, length 0.8 and the interval (0.5, 1.3], first and last are
            // both 1, so it fires once, at 1.2. An event exactly on from is left out and one
            // exactly on to is included, so adjoining intervals neither repeat nor lose it.
            const double last = std::floor((to - e.time) / length);
            // The cap applies to each event separately and keeps the earliest passes: for (0, 8]
            // the same event is due in passes 0 to 9, but only 0 to 3 fire.
            for (double k = first; k <= last && k < first + kMaxPasses; k += 1.0)
                due.emplace_back(e.time + k * length, &e.method);
        }
    } else {
        // Once from has reached the length, nothing more can fall due, so an event at the very end
        // fires once. An event at time 0 needs a from below 0.
        to = std::min(to, double(length));
        for (const ClipEvent& e : events)
            if (from < e.time && e.time <= to) due.emplace_back(e.time, &e.method);
    }
    if (due.empty()) return false;
    // Loop passes were gathered event by event, so they need sorting by time. The stable sort
    // keeps events due at the same time in list order.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });

    // The method pointers refer to strings inside events, so that list must stay unchanged until
    // the call returns.
    for (auto& [when, method] : due) {
        // A snapshot by handle: an operation may add or destroy components.
        std::vector<Ref<Component>> receivers;
        for (auto& c : target.components())
            if (!c->destroyRequested() && Methods::Has(c->TypeName(), *method))
                receivers.emplace_back(c.get());
        for (auto& r : receivers) {
            // Asked before each receiver, not just each event, so an operation that disables the
            // owner also holds back the remaining receivers of the same event.
            if (!owner.isActiveAndEnabled()) return true;
            if (Component* c = r.get(); c && !c->destroyRequested()) Methods::Invoke(*c, *method);
        }
    }
    // True means that an event was due, even if no component had the operation.
    return true;
}

}  // namespace engine
