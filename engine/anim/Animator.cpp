#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Figure.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Events at exactly time 0 belong to the pass that starts when the state is entered.
constexpr double kBeforeStart = 1e-4;

}  // namespace

void Animator::Reflect(Fields& f) {
    f.Field("controller", controller);
    f.Field("speed", speed);
}

void Animator::Awake() {
    Resolve();
    // The figure this animator poses is drawn from its bones: the renderer of the child that holds them.
    for (Transform* child : transform().children()) {
        Renderer* body = child->gameObject().GetComponent<Renderer>();
        if (!body) continue;
        for (Transform* bone : child->children())
            if (bone->gameObject().name() == BoneName(Bone::Hips)) body->SetShape(DrawShape::Figure);
    }
}

bool Animator::SetController(std::string nameOrJson) {
    controller = std::move(nameOrJson);
    return Resolve();
}

bool Animator::Resolve() {
    if (resolvedOnce_ && controller == resolvedFrom_) return def_ != nullptr;
    resolvedOnce_ = true;
    resolvedFrom_ = controller;
    def_.reset();
    state_ = -1;
    clip_ = nullptr;
    if (controller.empty()) return false;
    std::string error;
    def_ = FindController(controller, &error);
    if (!def_) {
        Log::Error("Animator on \"" + gameObject().name() + "\": " + error);
        return false;
    }
    Enter(def_->StateIndex(def_->defaultState), posed_);
    return true;
}

void Animator::Enter(int state, bool crossFade) {
    state_ = state;
    cycleOffsetKnown_ = false;
    const AnimatorState& s = State();
    clip_ = FindClip(s.clip);
    events_ = clip_->events;
    events_.insert(events_.end(), s.events.begin(), s.events.end());
    stateTime_ = 0.0;
    eventCursor_ = ClipTime() - kBeforeStart;
    blending_ = crossFade && def_->blendTime > 0.0f;
    blendFrom_ = pose_;
    blendElapsed_ = 0.0f;
    ++entries_;
}

double Animator::ClipTime() const {
    const AnimatorState& s = State();
    if (!s.loop) return std::min(stateTime_, double(clip_->length));
    if (!cycleOffsetKnown_) {
        cycleOffset_ = s.cycleOffset.empty() ? 0.0f : GetFloat(s.cycleOffset);
        cycleOffsetKnown_ = true;
    }
    return stateTime_ + double(cycleOffset_) * clip_->length;
}

void Animator::SetTrigger(std::string_view name) {
    Resolve();
    if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
    std::erase_if(triggers_, [&](const std::string& t) { return t == name; });
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::SetFloat(std::string_view name, float value) {
    cycleOffsetKnown_ = false;
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(std::string(name), value);
}

float Animator::GetFloat(std::string_view name) const {
    for (auto& [n, v] : floats_)
        if (n == name) return v;
    return 0.0f;
}

bool Animator::Play(std::string_view state) {
    if (!Resolve()) return false;
    const int i = def_->StateIndex(state);
    if (i < 0) return false;
    Enter(i, posed_);
    return true;
}

const std::string& Animator::currentState() const {
    static const std::string kNone;
    return state_ >= 0 ? State().name : kNone;
}

float Animator::stateTime() const {
    return float(stateTime_);
}

float Animator::normalizedTime() const {
    return state_ >= 0 ? float(ClipTime() / clip_->length) : 0.0f;
}

const AnimatorController* Animator::definition() const {
    return def_.get();
}

void Animator::LateUpdate() {
    if (!Resolve()) {
        triggers_.clear();
        return;
    }
    const float dt = world().deltaTime();

    // 1. Triggers, in the order they were set; those no transition uses are dropped.
    std::vector<std::string> triggers;
    triggers.swap(triggers_);
    for (const std::string& t : triggers)
        if (int to = def_->Target(state_, t); to >= 0) Enter(to, posed_);

    // 2. Clip time.
    const AnimatorState& s = State();
    stateTime_ += double(dt) * std::max(speed, 0.0f) * s.speed;
    double now = ClipTime();

    // 3. Events passed in this step. An operation may switch us off or change the state.
    if (now < eventCursor_) eventCursor_ = now;  // the offset went down: no pass, no events
    if (now > eventCursor_) {
        const std::uint64_t entries = entries_;
        const double from = eventCursor_;
        eventCursor_ = now;
        const bool fired = FireClipEvents(gameObject(), *this, events_, from, now, clip_->length, s.loop);
        if (fired && !isActiveAndEnabled()) return;  // without an event nothing ran that could switch us off
        if (entries != entries_) now = ClipTime();
    }

    // 4. Exit at the clip's end.
    if (!State().exitTo.empty() && stateTime_ >= clip_->length) {
        Enter(def_->StateIndex(State().exitTo), true);
        now = ClipTime();
    }

    // 5. Sample, cross over, write; only for a world that is drawn (nothing in play reads a living
    //    figure's bones: its bone colliders are off and its events come from the clip time above).
    if (!world().drawn()) return;
    const float length = clip_->length;
    float t = State().loop ? float(std::fmod(now, double(length))) : float(now);
    if (t < 0.0f) t += length;
    FigurePose pose = clip_->sample(t);
    if (blending_) {
        blendElapsed_ += dt;
        const float u = blendElapsed_ / def_->blendTime;
        if (u >= 1.0f)
            blending_ = false;
        else
            pose = BlendPoses(blendFrom_, pose, u);
    }
    pose_ = pose;
    posed_ = true;
    rig_.Apply(gameObject(), pose_);
}

}  // namespace engine
