#pragma once
// Animator controllers: small state machines in data. Each state plays a clip (Clip.h); named triggers
// fire transitions; a state may leave by itself when its clip ends.
//
// Built-in controllers (default state first; every trigger fires from any state):
//   "Stickman"  Idle, Run, Jump (once), Fly, Fight (Kick events), Dance
//               triggers Run, Fly, Jump, Fight, Dance
//   "Enemy"     Idle, Fly; trigger Fly
//   "Boss"      Idle, Fight (kick loop), Die (once), Dance; triggers Fight, Die, Dance
//   "Tester"    Idle, Play (the Jump clip once, then back to Idle); trigger Play (also restarts Play)
// The looping states of "Stickman" and "Enemy" shift their cycle by the float parameter "Offset".
//
// JSON object form, for a controller given in scene data instead of by name:
//   { "default": "Idle", "blend": 0.15,
//     "states": [ { "name": "Idle", "clip": "Idle", "loop": true, "speed": 1, "offset": "Offset",
//                   "exit": "", "events": [ { "time": 0.4, "method": "Kick" } ] } ],
//     "transitions": [ { "from": "*", "to": "Idle", "trigger": "Stop" } ] }
// Only "states" (each with "name" and "clip") is required; "default" is the first state when absent,
// "loop" the clip's own flag.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Clip.h"

namespace engine {

struct AnimatorState {
    std::string name;
    std::string clip;
    bool loop = true;
    /// Clip seconds per second of game time, >= 0.
    float speed = 1.0f;
    /// Float parameter that shifts a looping clip's phase by that fraction of a cycle (0..1); empty: none.
    std::string cycleOffset;
    /// State entered when the clip has played once through (its first pass, for a loop); empty: none.
    std::string exitTo;
    /// Events in addition to the clip's own.
    std::vector<ClipEvent> events;
};

struct AnimatorTransition {
    /// A state name, or "*" for any state. An any-state transition into the current state is ignored;
    /// an explicit transition from a state to itself restarts it.
    std::string from;
    std::string to;
    std::string trigger;
};

struct AnimatorController {
    std::string name;
    std::string defaultState;
    /// Seconds over which the pose crosses from the old state to the new one, >= 0.
    float blendTime = 0.15f;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    /// Index into `states`, or -1.
    int StateIndex(std::string_view state) const;
    /// The state a trigger leads to from `current` (an explicit transition first, then any-state ones),
    /// or -1 when no transition uses the trigger there.
    int Target(int current, std::string_view trigger) const;
};

/// A built-in or registered controller by name, or the JSON object form (text starting with '{').
/// Null, with a message in `error`, when the name is unknown or the JSON is malformed or names unknown
/// clips or states. Results are cached; the pointer stays valid while anything holds it.
std::shared_ptr<const AnimatorController> FindController(std::string_view nameOrJson,
                                                         std::string* error = nullptr);
/// Adds a controller by its name, or replaces one (animators that resolved the old one keep it until their
/// `controller` changes). False, with a message, when it names unknown clips or states.
bool RegisterController(AnimatorController controller, std::string* error = nullptr);

}  // namespace engine
