/*
 * Finds animator controllers by name or from inline JSON and checks them before handing them out.
 * FindController chooses by the first visible character: text opening with a brace goes through
 * Parse and is cached under its exact text, anything else is looked up among the built-in and
 * registered controllers. Parse and RegisterController both run Check, so a controller that names
 * an unknown clip or state is refused before it reaches a table. The tables hold shared pointers
 * to const controllers, so replacing an entry leaves earlier holders with the one they have.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <algorithm>
#include <initializer_list>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace engine {
namespace {

using Table = std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>;

AnimatorState Looping(const char* name, const char* clip, const char* offset = "") {
    AnimatorState s;
    s.name = name;
    s.clip = clip;
    s.cycleOffset = offset;
    return s;
}
AnimatorState Once(const char* name, const char* clip, const char* exitTo = "") {
    AnimatorState s;
    s.name = name;
    s.clip = clip;
    s.loop = false;
    s.exitTo = exitTo;
    return s;
}
void Put(Table& t, AnimatorController c) {
    // The name is copied first because the right side of the assignment runs before the index, and
    // by then c has been moved from.
    std::string name = c.name;
    t[name] = std::make_shared<AnimatorController>(std::move(c));
}
// Each trigger doubles as the name of its target state: "Run" gives a transition from "*" to
// "Run". A state of that name must be in the controller.
void FromAnyState(AnimatorController& c, std::initializer_list<const char*> triggers) {
    for (const char* t : triggers) c.transitions.push_back({"*", t, t});
}

// These go into the table through Put without Check, so the clip, default and target names here
// have to be kept right by hand.
Table BuiltIns() {
    Table t;
    {
        AnimatorController c;
        c.name = "Stickman";
        c.defaultState = "Idle";
        c.states = {Looping("Idle", "Idle", "Offset"),
                    Looping("Run", "Run", "Offset"),
                    Once("Jump", "Jump"),
                    Looping("Fly", "Fly", "Offset"),
                    Looping("Fight", "Fight", "Offset"),
                    Looping("Dance", "Dance", "Offset")};
        FromAnyState(c, {"Run", "Fly", "Jump", "Fight", "Dance"});
        Put(t, std::move(c));
    }
    {
        AnimatorController c;
        c.name = "Enemy";
        c.defaultState = "Idle";
        c.states = {Looping("Idle", "Idle", "Offset"), Looping("Fly", "Fly", "Offset")};
        FromAnyState(c, {"Fly"});
        Put(t, std::move(c));
    }
    {
        AnimatorController c;
        c.name = "Boss";
        c.defaultState = "Idle";
        c.states = {Looping("Idle", "BossIdle"), Looping("Fight", "BossFight"), Once("Die", "BossDie"),
                    Looping("Dance", "BossDance")};
        FromAnyState(c, {"Fight", "Die", "Dance"});
        Put(t, std::move(c));
    }
    {
        AnimatorController c;
        c.name = "Tester";
        c.defaultState = "Idle";
        c.states = {Looping("Idle", "Idle"), Once("Play", "Jump", "Idle")};
        // Target ignores an any-state transition into the current state, so the explicit Play to
        // Play entry is what lets the trigger restart a running Play. The "*" entry covers Idle.
        c.transitions = {{"Play", "Play", "Play"}, {"*", "Play", "Play"}};
        Put(t, std::move(c));
    }
    return t;
}

// The built-ins are made on first use, so a controller registered earlier than any lookup still
// lands on top of them and can replace one.
Table& Named() {
    static Table t = BuiltIns();
    return t;
}
Table& Parsed() {
    static Table t;
    return t;
}

// Returns false so a bool caller can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Every clip, default state, exit and transition target must exist.
bool Check(const AnimatorController& c, std::string* error) {
    if (c.states.empty()) return Fail(error, "controller has no states");
    for (const AnimatorState& s : c.states) {
        if (!FindClip(s.clip))
            return Fail(error, "state \"" + s.name + "\": unknown clip \"" + s.clip + "\"");
        if (!s.exitTo.empty() && c.StateIndex(s.exitTo) < 0)
            return Fail(error, "state \"" + s.name + "\": unknown exit state \"" + s.exitTo + "\"");
        if (s.speed < 0.0f) return Fail(error, "state \"" + s.name + "\": negative speed");
    }
    if (c.StateIndex(c.defaultState) < 0)
        return Fail(error, "unknown default state \"" + c.defaultState + "\"");
    for (const AnimatorTransition& tr : c.transitions) {
        if (c.StateIndex(tr.to) < 0)
            return Fail(error, "transition \"" + tr.trigger + "\": unknown state \"" + tr.to + "\"");
        if (tr.from != "*" && c.StateIndex(tr.from) < 0)
            return Fail(error, "transition \"" + tr.trigger + "\": unknown state \"" + tr.from + "\"");
    }
    return true;
}

std::shared_ptr<const AnimatorController> Parse(std::string_view text, std::string* error) {
    using nlohmann::json;
    // With exceptions off, malformed text gives a discarded value, which the next test turns into
    // an ordinary failure.
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        Fail(error, "controller JSON is not an object");
        return nullptr;
    }
    // A value of the wrong type counts as absent and yields the fallback.
    auto str = [](const json& o, const char* key, std::string fallback = "") {
        auto it = o.find(key);
        return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    std::string tooBig;  // the first number that does not fit a float
    auto num = [&tooBig](const json& o, const char* key, float fallback) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_number()) return fallback;
        // The value is compared as a double before narrowing: 1e39 is a valid double but exceeds
        // the float range. The lambda cannot abort Parse, so it notes the first such number and
        // the test after the transitions rejects the controller.
        if (!(std::fabs(it->get<double>()) <= 3.4e38)) {
            if (tooBig.empty())
                tooBig = std::string("\"") + key + "\": " + JsonText(*it) + " does not fit a float";
            return fallback;
        }
        return it->get<float>();
    };
    AnimatorController c;
    c.name = "(inline)";
    // A negative blend is raised to 0, whereas a negative state speed is left for Check to reject.
    c.blendTime = std::max(0.0f, num(j, "blend", c.blendTime));
    auto states = j.find("states");
    if (states == j.end() || !states->is_array()) {
        Fail(error, "controller JSON needs a \"states\" list");
        return nullptr;
    }
    for (const json& js : *states) {
        if (!js.is_object() || !js.contains("name") || !js.contains("clip")) {
            Fail(error, "every state needs a \"name\" and a \"clip\"");
            return nullptr;
        }
        AnimatorState s;
        s.name = str(js, "name");
        s.clip = str(js, "clip");
        const Clip* clip = FindClip(s.clip);
        // The clip's flag is copied now, so registering the clip again later does not alter a
        // controller already parsed. An unknown clip gets a placeholder flag, since Check refuses
        // it below.
        s.loop = clip ? clip->loop : true;
        if (auto it = js.find("loop"); it != js.end() && it->is_boolean()) s.loop = it->get<bool>();
        s.speed = num(js, "speed", 1.0f);
        s.cycleOffset = str(js, "offset");
        s.exitTo = str(js, "exit");
        if (auto ev = js.find("events"); ev != js.end() && ev->is_array())
            for (const json& je : *ev)
                if (je.is_object()) s.events.push_back({num(je, "time", 0.0f), str(je, "method")});
        c.states.push_back(std::move(s));
    }
    c.defaultState = str(j, "default", c.states.empty() ? "" : c.states.front().name);
    if (auto trs = j.find("transitions"); trs != j.end() && trs->is_array())
        for (const json& jt : *trs)
            if (jt.is_object())
                c.transitions.push_back({str(jt, "from", "*"), str(jt, "to"), str(jt, "trigger")});
    // Tested before Check, so the message names the oversized number and not a consequence of its
    // fallback.
    if (!tooBig.empty()) {
        Fail(error, tooBig);
        return nullptr;
    }
    if (!Check(c, error)) return nullptr;
    return std::make_shared<AnimatorController>(std::move(c));
}

}  // namespace

int AnimatorController::StateIndex(std::string_view state) const {
    // With duplicate names the first state wins, and the later one cannot be reached by name.
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return int(i);
    return -1;
}

int AnimatorController::Target(int current, std::string_view trigger) const {
    // A negative current means no state is active; otherwise it must be a valid index into states.
    const std::string_view here = current >= 0 ? std::string_view(states[std::size_t(current)].name) : "";
    for (const AnimatorTransition& t : transitions)
        if (t.trigger == trigger && t.from == here) return StateIndex(t.to);
    // Runs only when no explicit transition matched. Skipping the current state does not end the
    // search, so a later "*" entry with the same trigger may still lead elsewhere. In "Stickman",
    // Run while in Run finds nothing and gives -1.
    for (const AnimatorTransition& t : transitions)
        if (t.trigger == trigger && t.from == "*" && t.to != here) return StateIndex(t.to);
    return -1;
}

std::shared_ptr<const AnimatorController> FindController(std::string_view nameOrJson, std::string* error) {
    const std::size_t first = nameOrJson.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && nameOrJson[first] == '{') {
        Table& parsed = Parsed();
        // The key is the whole text, so the same JSON with different spacing is parsed and stored
        // separately.
        if (auto it = parsed.find(nameOrJson); it != parsed.end()) return it->second;
        auto c = Parse(nameOrJson, error);
        // Only successes are stored; failing text is parsed again on each call and so reports its
        // error each time.
        if (c) parsed[std::string(nameOrJson)] = c;
        return c;
    }
    Table& named = Named();
    if (auto it = named.find(nameOrJson); it != named.end()) return it->second;
    Fail(error, "unknown animator controller \"" + std::string(nameOrJson) + "\"");
    return nullptr;
}

bool RegisterController(AnimatorController controller, std::string* error) {
    // Checked before the move, so a refused controller leaves the table as it was.
    if (!Check(controller, error)) return false;
    Put(Named(), std::move(controller));
    return true;
}

}  // namespace engine
