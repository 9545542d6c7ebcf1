#pragma once
// Host: what carries a run of the game. The driver (app/Driver.h) owns the run itself: the game, the bot,
// the input script, --record, --watch, the time limit, screenshots, --stats, the save and the report.
// A host gives it only what differs from one place to another: time, events, a drawing surface, sound and
// the lifetime of the app. The headless host (app/Headless.h) steps a fixed time and draws nothing; the
// window (app/Window.h, in the window's module) steps the real frame time and draws with OpenGL.
//
// The driver calls a host's frame hooks in this order, once a frame: Poll, FrameTime, BeforeStep (and
// Steps), then for a host that draws: Draw, Screenshot (when one is due), Present, Presented.
#include <string>
#include <vector>

#include "app/PointerMapping.h"
#include "app/StartupSteps.h"

namespace engine {
class World;
}

namespace skycrowd::app {

class Game;

/// What a host saw since the last frame.
struct HostEvents {
    std::vector<GamePointerEvent> pointer;  // in the order they came, mapped to the game's screen
    bool quit = false;        // the player closed the game: the run ends before this frame's step
    bool background = false;  // the app went to the background or lost the focus: the save is written now
};

/// What one drawn frame cost, for --stats.
struct DrawnFrame {
    double cpuMs = 0;  // the renderer's own time
    int drawCalls = 0, meshInstances = 0, figures = 0, shadows = 0;
    int pixelsWidth = 0, pixelsHeight = 0;  // the drawable's size
};

class Host {
  public:
    virtual ~Host() = default;

    /// A host that reports plays unattended and tells its run afterwards (headless): its run ends by itself
    /// (without --max-seconds after 10 s, 600 s a bot's level or 5 s after a script's last event; when the
    /// bot is done; when no level of the build loads), the report is printed at the end, and its statuses
    /// say what was left undone (3 unfinished, 5 not saved, 8 a level skipped). One that does not (the
    /// window) plays until it is closed, --max-seconds or, without screenshots, the bot's last level, and
    /// tells a stop signal on stderr.
    virtual bool Reports() const = 0;
    /// A host that draws takes screenshots and keeps --stats.
    virtual bool Draws() const { return false; }
    /// A host that may sound gets the game's sound clips made.
    virtual bool Sounds() const { return false; }

    /// Events since the last frame. Called at the start of each frame.
    virtual void Poll(HostEvents& events) {}
    /// This frame's step in seconds; `fixed` is 1/--fps.
    virtual float FrameTime(float fixed) { return fixed; }
    /// Just before the step: sensors (tilt).
    virtual void BeforeStep() {}
    /// False while the host holds the game still (the editor's pause): the frame is drawn, not stepped.
    virtual bool Steps() const { return true; }
    /// Draws the frame (not yet shown); `screenshotDue` when Screenshot follows. False with `error` when
    /// it cannot draw: the run ends with status 1.
    virtual bool Draw(engine::World& world, bool screenshotDue, DrawnFrame& drawn, std::string& error) {
        return true;
    }
    /// Writes what Draw drew to a PNG at `path`; false with `error` (the run ends with status 1).
    virtual bool Screenshot(const std::string& path, std::string& error) {
        error = "this host draws nothing";
        return false;
    }
    /// Shows the frame drawn.
    virtual void Present() {}
    /// After Present; `first` for the run's first frame on screen (sound and rumble may open then, timed
    /// into `startup`).
    virtual void Presented(Game& game, bool first, StartupSteps& startup) {}
};

}  // namespace skycrowd::app
