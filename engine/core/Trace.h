#pragma once
// The trace: one JSON object a line, {"frame": 12, "time": 0.2, "event": "OnLevelStart", "arg": 0},
// for gameplay events, analytics calls, save writes and haptic impacts. Off unless a file or a sink is
// attached; emitting costs nothing then.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine::Trace {

using Sink = std::function<void(const nlohmann::json& line)>;

bool Enabled();
/// Opens (truncates) a trace file; false when it cannot be written.
bool OpenFile(const std::string& path);
/// False when some line did not reach the file whole (a full disk) or closing it failed.
bool CloseFile();
int AddSink(Sink sink);
void RemoveSink(int token);

/// The frame clock stamped on every line; the world sets it at the start of each frame.
void SetClock(std::uint64_t frame, double time);

void Emit(std::string_view event, const nlohmann::json& arg = nullptr);
/// With extra fields merged into the line (for example "doc" for a save write).
void Emit(std::string_view event, const nlohmann::json& arg, const nlohmann::json& extra);

}  // namespace engine::Trace
