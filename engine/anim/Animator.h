#pragma once
// Animator: plays a controller's states (AnimatorController.h) on the stick figure under its object.
//
// When things happen: everything runs in LateUpdate, after the frame's updates, routines, tweens and
// navigation, and after other components' LateUpdate (execution order 1000). In order:
//   1. Triggers set since the last update are consumed in the order they were set: each one that a
//      transition uses from the current state fires it; the others are dropped.
//   2. The state's clip time advances by frame time × `speed` × the state's speed.
//   3. Clip events passed in that step fire (Clip.h: FireClipEvents), once per pass, even when a long
//      frame skips over their time. They call operations registered with Methods on the components of
//      this animator's object.
//   4. A state with an exit moves on once its clip has played through.
//   5. The pose is sampled, crossed over `blendTime` from the pose shown when the state last changed, and
//      written to the bones (Figure.h); missing bones are skipped.
// Switched off (SetEnabled(false), or its object inactive), nothing happens: bones stay exactly where
// they are, no events fire, triggers wait for the next update.
// On Awake it makes the Renderer of the child that holds the bones draw as a figure (DrawShape::Figure).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Figure.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

class Animator : public Component {
  public:
    ENGINE_COMPONENT(Animator)

    /// Scene: a controller name ("Stickman", "Enemy", "Boss", "Tester" or a registered one) or the JSON
    /// object form. Resolved on Awake, SetController, and on the next SetTrigger, Play or update after it
    /// changes; resolving enters the default state. An unknown one logs an error and the animator idles.
    std::string controller;
    /// Scene: playback rate of every state, >= 0.
    float speed = 1.0f;

    void Reflect(Fields& fields) override;
    int ExecutionOrder() const override { return 1000; }
    void Awake() override;
    void LateUpdate() override;

    /// Sets `controller` and resolves it at once; false when it does not resolve.
    bool SetController(std::string nameOrJson);

    /// Asks for a transition at the next update; setting a set trigger again changes nothing.
    void SetTrigger(std::string_view name);
    /// Withdraws a trigger set since the last update.
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    /// Float parameters; an unknown one reads 0. "Offset" shifts looping cycles (0..1 of a cycle).
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    /// Enters a state at once (crossing over as a transition would); false when the state is unknown.
    bool Play(std::string_view state);

    /// The current state's name; empty while no controller is resolved.
    const std::string& currentState() const;
    /// Clip seconds played in the current state (scaled by the speeds, not wrapped, no offset).
    float stateTime() const;
    /// Position within the clip as a fraction of its length, offset included; loops count up past 1.
    float normalizedTime() const;
    /// The pose written at the last update.
    const FigurePose& pose() const { return pose_; }
    /// The controller in use, or null.
    const AnimatorController* definition() const;
    /// Looks the bones up again at the next update (after the skeleton was rebuilt).
    void Rebind() { rig_.Rebind(); }

  private:
    bool Resolve();
    void Enter(int state, bool crossFade);
    const AnimatorState& State() const { return def_->states[std::size_t(state_)]; }
    double ClipTime() const;

    std::shared_ptr<const AnimatorController> def_;
    std::string resolvedFrom_;
    bool resolvedOnce_ = false;
    int state_ = -1;
    const Clip* clip_ = nullptr;
    std::vector<ClipEvent> events_;  // the clip's and the state's, for the current state
    std::uint64_t entries_ = 0;      // counts state entries, to notice a change made by an event

    std::vector<std::string> triggers_;
    std::vector<std::pair<std::string, float>> floats_;
    // The current state's cycle offset, read every step: kept here rather than searched for in floats_.
    mutable float cycleOffset_ = 0.0f;
    mutable bool cycleOffsetKnown_ = false;
    double stateTime_ = 0.0;
    double eventCursor_ = 0.0;  // clip time up to which events have fired
    FigurePose pose_;
    FigurePose blendFrom_;
    float blendElapsed_ = 0.0f;
    bool blending_ = false;
    bool posed_ = false;
    FigureRig rig_;
};

}  // namespace engine
