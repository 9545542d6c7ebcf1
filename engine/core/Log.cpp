/*
 * Sends each log line to stderr, unless that is switched off, and then to the registered sinks in
 * the order they were added. All calls share one state object, built on first use, so logging also
 * works during static initialisation.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

namespace engine::Log {
namespace {

struct State {
    std::vector<std::pair<int, Sink>> sinks;
    int next = 1;
    bool toStderr = true;
};
State& state() {
    static State s;
    return s;
}

}  // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Write(LogLevel level, std::string_view message) {
    State& s = state();
    // The precision bounds the print because a string_view need not end in a null character.
    if (s.toStderr) std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(message.size()), message.data());
    auto sinks = s.sinks;  // a sink may remove itself
    for (auto& [token, sink] : sinks) sink(level, message);
}

void Info(std::string_view m) { Write(LogLevel::Info, m); }
void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Error(std::string_view m) { Write(LogLevel::Error, m); }

int AddSink(Sink sink) {
    State& s = state();
    s.sinks.emplace_back(s.next, std::move(sink));
    // Tokens count up from 1 and are not reused, so removing a stale token leaves the other sinks
    // alone.
    return s.next++;
}

void RemoveSink(int token) {
    auto& v = state().sinks;
    std::erase_if(v, [&](auto& p) { return p.first == token; });
}

void SetStderr(bool on) { state().toStderr = on; }

}  // namespace engine::Log
