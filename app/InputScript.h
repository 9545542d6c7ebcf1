#pragma once
// Input scripts: timed pointer events and named taps replayed into a headless (or windowed) run, so that a
// whole session can be played without a hand on the glass. Format in docs/input-script.md.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace skycrowd::app {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap };
    double t = 0;  // seconds of game time from the start of the run
    Kind kind = Kind::Tap;
    engine::Vec2 at{0};   // reference-resolution pixels (1080 × 1920, origin bottom-left)
    std::string control;  // Tap: the object name of a UI control
    int line = 0;         // line in the file, for messages
};

class InputScript {
  public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;
    /// How far beyond the screen's edges a point may lie, in screen sizes: x in -1080..2160, y in
    /// -1920..3840 (a drag may leave the glass; a point a screen further away is a fault of the script).
    static constexpr float kMargin = 1.0f;
    /// The latest event time of a script run without --max-seconds (seconds of game time).
    static constexpr double kMaxTime = 3600.0;

    /// Parses a script (a regular file; a FIFO or a folder is refused without blocking); false with
    /// `error` naming the file, the line and what is wrong. Events later than `maxTime` (--max-seconds,
    /// or kMaxTime when that is 0) are refused: they would never be played.
    bool Load(const std::string& path, std::string& error, double maxTime = 0);
    bool LoadText(const std::string& text, const std::string& name, std::string& error, double maxTime = 0);

    /// Queues every event whose time has come; false with `error` when one cannot be carried out
    /// (a tap on a control that does not exist).
    bool BeforeStep(engine::World& world, std::string& error);
    bool finished() const { return next_ >= events_.size(); }
    double endTime() const { return events_.empty() ? 0.0 : events_.back().t; }
    const std::vector<ScriptEvent>& events() const { return events_; }

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    std::string name_;
};

}  // namespace skycrowd::app
