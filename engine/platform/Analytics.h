#pragma once
// AnalyticsService: the analytics back end of the headless and window builds. It sends nothing over a
// network; every progression event becomes one JSON line in a file (when one is open) and one trace line.
//
// File line:  {"status":"start","p1":"Game","p2":"Level_1","frame":12,"time":0.2}
// Trace line: event "Analytics", arg {"status":"start","p1":"Game","p2":"Level_1"}; Initialize emits
//             event "AnalyticsInit" with a null arg.
// "frame" and "time" (seconds, rounded to microseconds) are the current World's; 0 when there is none.
// Lines are flushed as they are written, so a crash loses none. Main thread only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

/// "start", "complete" or "fail".
const char* ProgressionStatusName(ProgressionStatus status);

class AnalyticsService {
  public:
    AnalyticsService() = default;
    /// Closes the file and unregisters itself from Platform.
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    /// Appends events to `jsonLinesPath` (created with its parent folders; existing lines are kept, and a
    /// last line cut short is ended first, so the next event stands on a line of its own).
    /// False with a message when it cannot be written; events then go to the trace only.
    bool Open(const std::string& jsonLinesPath, std::string& error);
    void Close();
    bool isOpen() const { return file_ != nullptr; }

    /// Marks the service ready and emits "AnalyticsInit". Calling it again does nothing.
    void Initialize();
    bool initialized() const { return initialized_; }

    /// Records one progression event. Events sent before Initialize are recorded too (there is nothing
    /// to wait for here); the game initialises first anyway.
    void ProgressionEvent(ProgressionStatus status, const std::string& name1, const std::string& name2);

    /// Progression events recorded so far by this object.
    std::uint64_t eventCount() const { return eventCount_; }

  private:
    std::FILE* file_ = nullptr;
    bool initialized_ = false;
    std::uint64_t eventCount_ = 0;
};

}  // namespace engine
