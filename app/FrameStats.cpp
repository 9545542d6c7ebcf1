/*
 * Gathers the timings and counts of a drawn run and prints them as one JSON line. Frame takes each
 * presented frame's moments and keeps sums, maxima, the frame times and a short list of the
 * slowest. Level loads arrive through static callbacks that HookLevels adds to the level
 * controller; they reach the object through g_stats and bump a counter that Frame compares with
 * its value at the frame's start. StartLoop has to run before Print, which measures the wall time
 * from there.
 */
#include "app/FrameStats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/LevelsController.h"

namespace skycrowd::app {

namespace {

using Clock = FrameStats::Clock;

// When the process began (static initialisation), for the launch-to-first-frame figure.
const Clock::time_point g_launch = Clock::now();

// The level controller's loads are heard by free functions: the controller is made by the persistent scene
// and lives with it, the statistics with the run.
FrameStats* g_stats = nullptr;

// Nearest-rank percentile of an unsorted list (copied, so the caller's order stays).
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The rank counts from 1, the index from 0: five values at p = 50 give ceil(2.5) = 3, so index
    // 2, the middle one.
    const std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes, hence the division.
    return double(u.ru_maxrss) / 1024.0;
}

}  // namespace

FrameStats::FrameStats() = default;

// The callbacks come off only if this object added them and a controller still exists. g_stats is
// cleared only if it points here, so that a later callback cannot follow a dead pointer.
FrameStats::~FrameStats() {
    if (LevelsController* lc = LevelsController::Instance(); lc && levelsHooked_) {
        lc->OnLevelLoadingStart.Remove(&OnLevelLoadingStart);
        lc->OnLevelLoaded.Remove(&OnLevelLoaded);
    }
    if (g_stats == this) g_stats = nullptr;
}

void FrameStats::StartLoop() {
    loopStart_ = Clock::now();
}

// Does nothing until a controller exists, then hooks once; the flag keeps repeated calls from
// adding the callbacks again.
void FrameStats::HookLevels() {
    if (levelsHooked_) return;
    if (LevelsController* lc = LevelsController::Instance()) {
        g_stats = this;
        lc->OnLevelLoadingStart.Add(&OnLevelLoadingStart);
        lc->OnLevelLoaded.Add(&OnLevelLoaded);
        levelsHooked_ = true;
    }
}

void FrameStats::OnLevelLoadingStart() {
    if (!g_stats) return;
    g_stats->levelLoadStart_ = Clock::now();
    ++g_stats->loadEvents_;
    g_stats->levelLoading_ = true;
}

// A loaded event with no start before it is dropped, since levelLoadStart_ would not belong to it.
void FrameStats::OnLevelLoaded() {
    if (!g_stats || !g_stats->levelLoading_) return;
    g_stats->levelLoadMs_.push_back(Ms(g_stats->levelLoadStart_, Clock::now()));
    ++g_stats->loadEvents_;
    g_stats->levelLoading_ = false;
}

// slowest_ stays sorted, longest first. With 50, 40, 30, 20 and 10 ms kept, 35 pushes out 10 and
// lands between 40 and 30; another 10 is turned away, as a tie does not replace the last.
void FrameStats::KeepSlow(const Slow& s) {
    constexpr std::size_t kKept = 5;
    if (slowest_.size() == kKept && s.ms <= slowest_.back().ms) return;
    if (slowest_.size() == kKept) slowest_.pop_back();
    slowest_.insert(std::upper_bound(slowest_.begin(), slowest_.end(), s,
                                     [](const Slow& a, const Slow& b) { return a.ms > b.ms; }),
                    s);
}

void FrameStats::Frame(const Moments& at, const DrawnFrame& drawn, int loadEventsBefore, bool loadingBefore) {
    const Clock::time_point end = Clock::now();
    // The first frame goes to the start-up steps, timed from its drawing on, and stays out of
    // frameMs_ and the slowest list. It still counts in frames_ and in the render figures below.
    if (frames_ == 0) {
        startup.Add("firstDraw", Ms(at.draw, end));
    } else {
        const double ms = Ms(at.start, end);
        frameMs_.push_back(ms);
        // Which frames a level load started or ended in, to tell its long frames from the others'.
        if (loadEvents_ != loadEventsBefore)
            loadFrameMsMax_ = std::max(loadFrameMsMax_, ms);
        else
            otherFrameMsMax_ = std::max(otherFrameMsMax_, ms);
        // The load flag also covers frames between a load's start and its end, through
        // loadingBefore; the two maxima above look only at whether the counter changed during the
        // frame.
        KeepSlow({ms, Ms(at.start, at.step), Ms(at.step, at.draw), Ms(at.draw, at.present),
                  Ms(at.present, end), drawn.figures, loadingBefore || loadEvents_ != loadEventsBefore});
    }
    ++frames_;
    renderMs_ += drawn.cpuMs;
    maxRenderMs_ = std::max(maxRenderMs_, drawn.cpuMs);
    maxDrawCalls_ = std::max(maxDrawCalls_, drawn.drawCalls);
    maxInstances_ = std::max(maxInstances_, drawn.meshInstances);
    maxFigures_ = std::max(maxFigures_, drawn.figures);
    maxShadows_ = std::max(maxShadows_, drawn.shadows);
    pixelsWidth_ = drawn.pixelsWidth;
    pixelsHeight_ = drawn.pixelsHeight;
    if (firstFrameMs_ < 0) {
        firstFrameMs_ = Ms(g_launch, Clock::now());
        firstFrameAt_ = std::chrono::system_clock::now();
    }
}

void FrameStats::Print() const {
    // Also keeps the averages below from dividing by zero frames.
    if (frames_ == 0) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - loopStart_).count();
    std::string steps, loads;
    for (const auto& [step, ms] : startup.steps()) {
        char b[96];
        std::snprintf(b, sizeof b, "%s\"%s\": %.1f", steps.empty() ? "" : ", ", step.c_str(), ms);
        steps += b;
    }
    for (double ms : levelLoadMs_) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.1f", loads.empty() ? "" : ", ", ms);
        loads += b;
    }
    std::string slow;
    for (const Slow& f : slowest_) {
        char b[192];
        std::snprintf(b, sizeof b,
                      "%s{\"ms\": %.2f, \"events\": %.2f, \"step\": %.2f, \"draw\": %.2f, "
                      "\"present\": %.2f, \"figures\": %d, \"load\": %s}",
                      slow.empty() ? "" : ", ", f.ms, f.events, f.step, f.draw, f.present, f.figures,
                      f.load ? "true" : "false");
        slow += b;
    }
    // After a single drawn frame frameMs_ is empty, and max_element would return end(), which must
    // not be dereferenced.
    const double frameMax = frameMs_.empty() ? 0.0 : *std::max_element(frameMs_.begin(), frameMs_.end());
    const long long firstFrameAtUs =
        std::chrono::duration_cast<std::chrono::microseconds>(firstFrameAt_.time_since_epoch()).count();
    std::printf(
        "{\"frames\": %ld, \"wallSeconds\": %.3f, \"fps\": %.1f, \"renderMsAvg\": %.3f, "
        "\"renderMsMax\": %.3f, \"frameMsMedian\": %.3f, \"frameMsP99\": %.3f, \"frameMsMax\": %.3f, "
        "\"drawCallsMax\": %d, \"meshInstancesMax\": %d, \"figuresMax\": %d, \"shadowsMax\": %d, "
        "\"firstFrameMs\": %.1f, \"firstFrameAtUs\": %lld, \"startupMs\": {%s}, "
        "\"levelLoadMs\": [%s], \"levelLoadFrameMsMax\": %.3f, \"otherFrameMsMax\": %.3f, "
        "\"slowestFrames\": [%s], "
        "\"peakRssMb\": %.1f, \"pixels\": [%d, %d]}\n",
        frames_, seconds, double(frames_) / seconds, renderMs_ / double(frames_), maxRenderMs_,
        Percentile(frameMs_, 50), Percentile(frameMs_, 99), frameMax, maxDrawCalls_, maxInstances_,
        maxFigures_, maxShadows_, firstFrameMs_, firstFrameAtUs, steps.c_str(), loads.c_str(),
        loadFrameMsMax_, otherFrameMsMax_, slow.c_str(), PeakRssMb(), pixelsWidth_, pixelsHeight_);
}

}  // namespace skycrowd::app
