/*
 * Turns each event into one JSON line for the open file and one JSON value for the sinks. All
 * functions share a single State: SetClock sets the frame and time that later Emit calls stamp,
 * and Emit returns early when there is neither file nor sink. A failed write does not stop
 * tracing; it is kept until CloseFile returns false.
 */
#include "engine/core/Trace.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/JsonText.h"

namespace engine::Trace {
namespace {

struct State {
    std::FILE* file = nullptr;
    bool fileFailed = false;  // a line did not reach the file whole
    std::vector<std::pair<int, Sink>> sinks;
    int next = 1;
    std::uint64_t frame = 0;
    double time = 0;
};
State& state() {
    static State s;
    return s;
}

}  // namespace

bool Enabled() {
    const State& s = state();
    return s.file || !s.sinks.empty();
}

bool OpenFile(const std::string& path) {
    CloseFile();
    state().file = std::fopen(path.c_str(), "w");
    state().fileFailed = false;
    return state().file != nullptr;
}

// With no file open this returns true.
bool CloseFile() {
    State& s = state();
    bool ok = !s.fileFailed;
    if (s.file && std::fclose(s.file) != 0) ok = false;
    s.file = nullptr;
    s.fileFailed = false;
    return ok;
}

int AddSink(Sink sink) {
    State& s = state();
    s.sinks.emplace_back(s.next, std::move(sink));
    return s.next++;
}

void RemoveSink(int token) { std::erase_if(state().sinks, [&](auto& p) { return p.first == token; }); }

void SetClock(std::uint64_t frame, double time) {
    state().frame = frame;
    state().time = time;
}

void Emit(std::string_view event, const nlohmann::json& arg) { Emit(event, arg, nullptr); }

void Emit(std::string_view event, const nlohmann::json& arg, const nlohmann::json& extra) {
    State& s = state();
    if (!s.file && s.sinks.empty()) return;
    nlohmann::ordered_json line;
    line["frame"] = s.frame;
    // Rounded so that traces compare byte for byte and read well.
    line["time"] = std::round(s.time * 1e6) / 1e6;
    line["event"] = event;
    line["arg"] = arg;
    // The two-argument Emit passes null, which adds nothing. A key already in the line, such as
    // "time", is overwritten.
    if (extra.is_object())
        for (auto& [k, v] : extra.items()) line[k] = v;
    if (s.file) {
        const std::string text = JsonText(line);
        // Line by line, so that a killed run leaves every line but the last whole; a full disk shows here.
        if (std::fwrite(text.data(), 1, text.size(), s.file) != text.size() ||
            std::fputc('\n', s.file) == EOF || std::fflush(s.file) != 0)
            s.fileFailed = true;
    }
    if (!s.sinks.empty()) {
        // Parsing the written text gives sinks the same U+FFFD replacements as the file.
        const nlohmann::json plain = nlohmann::json::parse(JsonText(line));
        // Iterating a copy lets a sink add or remove sinks; the change takes effect from the next
        // event.
        auto sinks = s.sinks;
        for (auto& [token, sink] : sinks) sink(plain);
    }
}

}  // namespace engine::Trace
