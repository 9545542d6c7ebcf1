/*
 * Parses a text of one JSON event per line and replays it against game time. Loading checks each
 * line in full, so that a faulty script is refused with its line number before the run instead of
 * failing halfway. The accepted events stay in file order in events_, and next_ marks the first
 * one not yet played. BeforeStep, called ahead of each world step, moves next_ forward over the
 * events that are due, sending points to the pointer system and named taps to the UI system.
 */
#include "app/InputScript.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/JsonValues.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace skycrowd::app {
namespace {

// Leaves out untouched on failure. Whole numbers and fractions both pass; numbers written as
// strings do not.
bool ReadPoint(const nlohmann::json& v, engine::Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {float(v[0].get<double>()), float(v[1].get<double>())};
    return true;
}

// Within kMargin screens of the reference screen; also false for anything not finite.
bool NearTheScreen(const nlohmann::json& v) {
    // Both elements are read unchecked, so ReadPoint must have accepted v first.
    const double x = v[0].get<double>(), y = v[1].get<double>();
    const double mx = InputScript::kMargin * InputScript::kReferenceWidth;
    const double my = InputScript::kMargin * InputScript::kReferenceHeight;
    return x >= -mx && x <= InputScript::kReferenceWidth + mx && y >= -my &&
           y <= InputScript::kReferenceHeight + my;
}

std::string Plain(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// On a 540 x 960 screen both factors are 0.5, so (300, 800) becomes (150, 400). The screen size is
// read at each call, so points played after a resize use the new size.
engine::Vec2 ToScreen(engine::Vec2 reference) {
    // Scale by the ratio (exact for the default 540 x 960 screen) so that a recorded run replays bit for bit.
    const float sx = float(engine::Screen::width()) / InputScript::kReferenceWidth;
    const float sy = float(engine::Screen::height()) / InputScript::kReferenceHeight;
    return {reference.x * sx, reference.y * sy};
}

}  // namespace

bool InputScript::Load(const std::string& path, std::string& error, double maxTime) {
    std::string text;
    // When the file cannot be read, an earlier loaded script stays as it was, because LoadText has
    // not cleared it yet.
    if (!engine::ReadRegularFile(path, text, error)) return false;
    return LoadText(text, path, error, maxTime);
}

bool InputScript::LoadText(const std::string& text, const std::string& name, std::string& error,
                           double maxTime) {
    const double latest = maxTime > 0 ? maxTime : kMaxTime;
    name_ = name;
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    double last = 0;
    // number is captured by reference, so the message names the line being read at the time of the
    // failure.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Blank lines and # comments are skipped but have been counted, so reported numbers match
        // those in an editor. The \r covers files with Windows line ends.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) return fail("not a JSON object: " + line.substr(first));
        if (!j.is_object())
            return fail("an event is a JSON object like { \"t\": 0.5, \"tap\": \"ButtonStartGame\" }");
        ScriptEvent e;
        e.line = number;
        auto t = j.find("t");
        if (t == j.end() || !t->is_number() || t->get<double>() < 0)
            return fail("\"t\" must be a number of seconds, 0 or more");
        e.t = t->get<double>();
        if (e.t > latest)
            return fail("\"t\" is " + Plain(e.t) + " s, after the end of the run at " + Plain(latest) +
                        " s (" + (maxTime > 0 ? "--max-seconds" : "the longest script run") + ")");
        // Equal times are allowed and play in file order. BeforeStep stops at the first event not
        // yet due and endTime takes the last one, so both rely on this order.
        if (e.t < last)
            return fail("events must be in time order (" + std::to_string(e.t) + " after " +
                        std::to_string(last) + ")");
        last = e.t;
        int kinds = 0;
        for (auto& [key, value] : j.items()) {
            if (key == "t") continue;
            ++kinds;
            if (key == "tap") {
                if (!value.is_string() || value.get<std::string>().empty())
                    return fail("\"tap\" names a control by its object name");
                e.kind = ScriptEvent::Kind::Tap;
                e.control = value.get<std::string>();
            } else if (key == "down" || key == "move" || key == "up") {
                if (!ReadPoint(value, e.at))
                    return fail("\"" + key + "\" takes a point [x, y] in 1080 x 1920 pixels");
                if (!NearTheScreen(value))
                    return fail(
                        "\"" + key + "\" point [" + Plain(value[0].get<double>()) + ", " +
                        Plain(value[1].get<double>()) +
                        "] is more than a screen away from the 1080 x 1920 screen (x -1080 to 2160, y -1920 "
                        "to 3840)");
                e.kind = key == "down"   ? ScriptEvent::Kind::Down
                         : key == "move" ? ScriptEvent::Kind::Move
                                         : ScriptEvent::Kind::Up;
            } else {
                return fail("unknown event \"" + key + "\" (known: tap, down, move, up)");
            }
        }
        // A line with only "t" counts 0 and one with both "down" and "up" counts 2; both are
        // refused here.
        if (kinds != 1) return fail("each line holds exactly one of tap, down, move, up");
        events_.push_back(std::move(e));
    }
    return true;
}

bool InputScript::BeforeStep(engine::World& world, std::string& error) {
    engine::PointerSystem& pointer = engine::PointerSystem::Of(world);
    // The tolerance absorbs rounding in a time summed from steps: ten times 0.1 adds up to
    // 0.9999999999999999, and without it an event at 1.0 would wait one step more. Several events
    // due at once are all played in this call.
    while (next_ < events_.size() && events_[next_].t <= world.time() + 1e-9) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Down:
                pointer.QueueDown(ToScreen(e.at));
                break;
            case ScriptEvent::Kind::Move:
                pointer.QueueMove(ToScreen(e.at));
                break;
            case ScriptEvent::Kind::Up:
                pointer.QueueUp(ToScreen(e.at));
                break;
            case ScriptEvent::Kind::Tap:
                // A tap carries a name and no position, so it bypasses the pointer queue. next_
                // has already moved on, so a failed tap is not tried again by a later call.
                if (!engine::UiSystem::Of(world).Tap(e.control)) {
                    error = name_ + ":" + std::to_string(e.line) + ": no active control named \"" +
                            e.control + "\" at " + std::to_string(world.time()) + " s";
                    return false;
                }
                break;
        }
    }
    return true;
}

}  // namespace skycrowd::app
