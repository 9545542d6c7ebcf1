#pragma once
// Clips: named, procedural poses of the stick figure (Figure.h) as functions of clip time, with events.
//
// Built-in clips (seconds long, loop flag, events):
//   "Rest"      1.0  loop   the rest pose
//   "Idle"      2.5  loop   breathing; legs straight, feet under the hips
//   "Run"       0.6  loop   leg and arm swing, one stride of each leg
//   "Jump"      1.0  once   crouch, stretch, tuck; ends ready to lie on the glider
//   "Fly"       1.4  loop   lying along the glider (hips turned forward), arms out, legs back
//   "Fight"     0.8  loop   guard and a right-leg kick; event "Kick" at 0.4
//   "Dance"     1.0  loop   hip sway, arms up
//   "BossIdle"  3.0  loop   heavy breathing, wide stance
//   "BossFight" 1.0  loop   wind-up and kick; event "Kick" at 0.45 (the moment the leg is out)
//   "BossDie"   1.2  once   staggers and falls onto its back
//   "BossDance" 0.8  loop   stomping, arm pumps
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Figure.h"

namespace engine {

class Component;
class GameObject;

/// An operation named at a clip time (seconds, 0 <= time <= length); see FireClipEvents.
struct ClipEvent {
    float time = 0.0f;
    std::string method;
};

struct Clip {
    std::string name;
    float length = 1.0f;  // seconds, > 0
    bool loop = true;
    std::function<FigurePose(float t)> sample;  // t in [0, length]
    std::vector<ClipEvent> events;
};

/// A built-in or registered clip; null when the name is unknown. The pointer stays valid for the
/// program's life (re-registering a name changes the clip behind it).
const Clip* FindClip(std::string_view name);
/// Adds a clip, or replaces the one of the same name. Not for use while a frame runs.
void RegisterClip(Clip clip);

/// Fires the events whose time is passed in the clip-time interval (from, to], in time order. For a
/// looping clip both ends are unwrapped (they may exceed `length`), so an event fires once for every
/// loop the interval crosses, at most 4 times a call; a clip that does not loop clamps `to` to its
/// length. Each event calls Methods::Invoke(component, method) on every component of `target` whose type
/// registers the operation; unregistered names do nothing. Stops as soon as `owner` (the animating
/// component) is no longer active and enabled, so an event that switches the animator off is the last.
/// False when no event fell in the interval (nothing was called).
bool FireClipEvents(GameObject& target, const Component& owner, const std::vector<ClipEvent>& events,
                    double from, double to, float length, bool loop);

}  // namespace engine
