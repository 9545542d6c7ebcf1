#pragma once
// LogWindow: the lines of the on-screen log window (the developer overlay draws them). Keeps the newest
// `capacity` lines and echoes each one to engine::Log as info. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/Math.h"

namespace engine {

struct LogLine {
    std::string key;
    std::string value;
    std::string category;
    Color color;  ///< display colour, r g b a in 0..1
};

class LogWindow {
  public:
    static constexpr std::size_t kDefaultCapacity = 500;

    /// `capacity` >= 1 (0 is taken as 1).
    explicit LogWindow(std::size_t capacity = kDefaultCapacity);
    /// Unregisters itself from Platform.
    ~LogWindow();
    LogWindow(const LogWindow&) = delete;
    LogWindow& operator=(const LogWindow&) = delete;

    /// Appends a line, dropping the oldest beyond capacity, and logs "[category] key: value" (just
    /// "[category] key" when the value is empty).
    void Add(std::string key, std::string value, std::string category, Color color);
    /// Oldest first.
    const std::deque<LogLine>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }

    std::size_t capacity() const { return capacity_; }
    /// Lines added since creation, including dropped and cleared ones (lets a view notice new lines).
    std::uint64_t addedCount() const { return added_; }

  private:
    std::deque<LogLine> lines_;
    std::size_t capacity_;
    std::uint64_t added_ = 0;
};

}  // namespace engine
