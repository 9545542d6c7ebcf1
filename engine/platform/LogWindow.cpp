/*
 * Turns each entry into one log message and one stored line, and trims the oldest lines past the
 * capacity.
 */
#include "engine/platform/LogWindow.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

LogWindow::LogWindow(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}

LogWindow::~LogWindow() {
    if (Platform::Get().logWindow() == this) Platform::Get().SetLogWindow(nullptr);
}

void LogWindow::Add(std::string key, std::string value, std::string category, Color color) {
    std::string text = "[" + category + "] " + key;
    if (!value.empty()) text += ": " + value;
    Log::Info(text);
    // The strings are moved away here, so the log text has to be built before this line.
    lines_.push_back(LogLine{std::move(key), std::move(value), std::move(category), color});
    while (lines_.size() > capacity_) lines_.pop_front();
    ++added_;
}

}  // namespace engine
