#pragma once
// Animation: the clip-based player. Plays one clip (Clip.h) on the stick figure under its object, with
// no state machine and no cross-over. Advances and writes the pose in LateUpdate (execution order 1000),
// firing the clip's events like the Animator does. A clip that does not loop plays once and holds its
// last pose; Stop, or switching the component off, leaves the bones where they are.
#include <string>
#include <string_view>

#include "engine/anim/Clip.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

class Animation : public Component {
  public:
    ENGINE_COMPONENT(Animation)

    /// Scene: the default clip, played by Play().
    std::string clip;
    /// Scene: play `clip` when first enabled (in OnEnable, once).
    bool playAutomatically = false;
    /// Scene: playback rate, >= 0.
    float speed = 1.0f;

    void Reflect(Fields& fields) override;
    int ExecutionOrder() const override { return 1000; }
    void OnEnable() override;
    void LateUpdate() override;

    /// Plays the default clip from its start; nothing changes when it is unknown.
    void Play() { PlayClip(clip); }
    /// Plays a named clip from its start; false when it is unknown.
    bool PlayClip(std::string_view name);
    void Stop();

    bool isPlaying() const { return playing_; }
    /// Clip seconds since Play, not wrapped.
    float time() const { return float(time_); }
    /// The clip playing or last played, or null.
    const Clip* playingClip() const { return playing_clip_; }

  private:
    const Clip* playing_clip_ = nullptr;
    double time_ = 0.0;
    double eventCursor_ = 0.0;
    bool playing_ = false;
    bool autoPlayed_ = false;
    FigureRig rig_;
};

}  // namespace engine
