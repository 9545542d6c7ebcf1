#pragma once
// FrameStats: what --stats prints when a drawn run ends (docs/command-line.md, `--stats`): the start-up
// steps, every frame's time and phases, the renderer's counts, the level loads.
#include <chrono>
#include <vector>

#include "app/Host.h"
#include "app/StartupSteps.h"

namespace skycrowd::app {

class FrameStats {
  public:
    using Clock = std::chrono::steady_clock;

    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    /// Start-up steps, in the order they ended.
    StartupSteps startup;

    /// From here on frames are timed (the wall time of the frame loop starts).
    void StartLoop();
    /// Listens to the level controller's loads once there is one; call after each step.
    void HookLevels();
    /// The moments of one frame: its start, the step's start, the drawing's start and the present's.
    struct Moments {
        Clock::time_point start, step, draw, present;
    };
    /// A frame was drawn and presented. `loadEventsBefore` and `loadingBefore` are what LoadEvents()
    /// and Loading() read at the frame's start.
    void Frame(const Moments& at, const DrawnFrame& drawn, int loadEventsBefore, bool loadingBefore);
    int LoadEvents() const { return loadEvents_; }
    bool Loading() const { return levelLoading_; }
    long frames() const { return frames_; }

    /// The one JSON line, for a run that drew at least one frame.
    void Print() const;

  private:
    static void OnLevelLoadingStart();
    static void OnLevelLoaded();

    struct Slow {
        double ms, events, step, draw, present;
        int figures;
        bool load;  // a level load was under way in it (from its start to loaded)
    };
    void KeepSlow(const Slow& s);

    long frames_ = 0;
    double renderMs_ = 0, maxRenderMs_ = 0;
    int maxDrawCalls_ = 0, maxInstances_ = 0, maxFigures_ = 0, maxShadows_ = 0;
    int pixelsWidth_ = 0, pixelsHeight_ = 0;
    double firstFrameMs_ = -1;
    std::chrono::system_clock::time_point firstFrameAt_;  // for a caller timing the launch with its own clock
    Clock::time_point loopStart_;
    // Whole frames (events, step, drawing, presenting), every one after the first.
    std::vector<double> frameMs_;
    // Frames in which a level load started or ended; the others.
    double loadFrameMsMax_ = 0, otherFrameMsMax_ = 0;
    int loadEvents_ = 0;
    std::vector<Slow> slowest_;  // the slowest frames with their phases, to tell what made them long
    // Level loads seen by the level controller: wall time from loading start to loaded.
    std::vector<double> levelLoadMs_;
    Clock::time_point levelLoadStart_;
    bool levelLoading_ = false;
    bool levelsHooked_ = false;
};

}  // namespace skycrowd::app
