#pragma once
// The engine log. Lines go to every sink; by default one sink writes to stderr.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {

using Sink = std::function<void(LogLevel, std::string_view)>;

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

/// Returns a token for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int token);
/// Switches the default stderr sink (quiet test runs).
void SetStderr(bool on);
const char* LevelName(LogLevel level);

}  // namespace Log
}  // namespace engine
