#include "engine/platform/Analytics.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// Whether the log's last byte is not a newline: a write cut short (a kill, a full disk) left half a line.
bool EndsMidLine(const std::string& path, std::FILE* appending) {
    struct stat st {};
    if (::fstat(::fileno(appending), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char last = '\n';
    const bool read = ::pread(fd, &last, 1, st.st_size - 1) == 1;
    ::close(fd);
    return read && last != '\n';
}

}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "?";
}

// Clears the Platform slot only if it still points here, so a service registered later stays in
// place.
AnalyticsService::~AnalyticsService() {
    Close();
    if (Platform::Get().analytics() == this) Platform::Get().SetAnalytics(nullptr);
}

bool AnalyticsService::Open(const std::string& jsonLinesPath, std::string& error) {
    Close();
    const std::filesystem::path parent = std::filesystem::path(jsonLinesPath).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        error = jsonLinesPath + ": cannot create folder " + parent.string() + ": " + ec.message();
        return false;
    }
    file_ = std::fopen(jsonLinesPath.c_str(), "a");
    if (!file_) {
        error = jsonLinesPath + ": cannot open for writing: " + std::strerror(errno);
        return false;
    }
    // The next event starts a line of its own rather than finishing the broken one.
    if (EndsMidLine(jsonLinesPath, file_) && (std::fputc('\n', file_) == EOF || std::fflush(file_) != 0))
        Log::Warning(jsonLinesPath + ": cannot end its last, partial line: " + std::strerror(errno));
    error.clear();
    return true;
}

void AnalyticsService::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void AnalyticsService::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    Trace::Emit("AnalyticsInit");
}

void AnalyticsService::ProgressionEvent(ProgressionStatus status, const std::string& name1,
                                        const std::string& name2) {
    ++eventCount_;
    nlohmann::ordered_json arg;
    arg["status"] = ProgressionStatusName(status);
    arg["p1"] = name1;
    arg["p2"] = name2;
    if (file_) {
        const World* world = World::Current();
        nlohmann::ordered_json line = arg;
        line["frame"] = world ? world->frameCount() : 0;
        // Rounded like the trace, so the two files compare line for line.
        line["time"] = world ? std::round(world->time() * 1e6) / 1e6 : 0.0;
        // Invalid UTF-8 in a name is replaced rather than thrown on the frame path.
        std::string text = JsonText(line);
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
            Log::Warning(std::string("AnalyticsService: cannot write event: ") + std::strerror(errno));
    }
    if (Trace::Enabled()) Trace::Emit("Analytics", nlohmann::json(arg));
}

}  // namespace engine
