/*
 * Starting a clip only resets the clock and the event cursor. LateUpdate then advances time, fires
 * the events passed and writes the pose, in that order.
 */
#include "engine/anim/Animation.h"

#include <cmath>

#include "engine/content/Fields.h"
#include "engine/scene/World.h"

namespace engine {

void Animation::Reflect(Fields& f) {
    f.Field("clip", clip);
    f.Field("playAutomatically", playAutomatically);
    f.Field("speed", speed);
}

void Animation::OnEnable() {
    if (playAutomatically && !autoPlayed_) {
        autoPlayed_ = true;
        Play();
    }
}

bool Animation::PlayClip(std::string_view name) {
    const Clip* c = FindClip(name);
    if (!c) return false;
    playing_clip_ = c;
    time_ = 0.0;
    eventCursor_ = -1e-4;  // an event at time 0 belongs to this play
    playing_ = true;
    return true;
}

void Animation::Stop() {
    playing_ = false;
}

void Animation::LateUpdate() {
    if (!playing_ || !playing_clip_) return;
    const Clip& c = *playing_clip_;
    time_ += double(world().deltaTime()) * std::max(speed, 0.0f);
    const double now = c.loop ? time_ : std::min(time_, double(c.length));
    if (now > eventCursor_) {
        const double from = eventCursor_;
        // Moved before the events fire: an event may call PlayClip, whose cursor reset must not be
        // overwritten afterwards.
        eventCursor_ = now;
        FireClipEvents(gameObject(), *this, c.events, from, now, c.length, c.loop);
        // An event may have stopped playback, switched this component off or started another clip,
        // so this clip's pose is no longer wanted.
        if (!isActiveAndEnabled() || !playing_ || playing_clip_ != &c) return;
    }
    const float t = c.loop ? float(std::fmod(now, double(c.length))) : float(now);
    rig_.Apply(gameObject(), c.sample(t));
    // Checked after the pose is written, so the clip's final pose reaches the bones.
    if (!c.loop && time_ >= c.length) playing_ = false;
}

}  // namespace engine
