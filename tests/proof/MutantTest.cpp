// The validator against play: every shipped level, mutated (numbers to 0, negative, huge or barely above
// 0, vectors to zeros or huge, references dropped, gates, enemy groups and triggers removed), is either
// refused by `--validate` or ends (won or lost) when the bot plays it. A mutant that passes and does not end
// is a rule the validator lacks.
//
// The values that once passed and crashed or stalled a level run first, every time. Then a fixed sample of
// the mutants runs (spread over every level of the build list), so that CI
// stays quick; SKYCROWD_MUTANTS=all runs every mutant, SKYCROWD_MUTANTS=N a spread of N;
// SKYCROWD_MUTANT_JOBS=N runs them N at a time; SKYCROWD_MUTANT_BIN and SKYCROWD_MUTANT_CONTENT point at
// another build and its content (an older one, to count what it let through). The figures are printed at
// the end.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

// Game seconds a level may take from the start of the run to its end, beyond which it counts as stalled.
// A shipped level ends within about 50 s; the bot's own cap is 600.
constexpr double kBound = 300.0;
constexpr int kDefaultSample = 40;

struct Mutant {
    std::string level;    // the scene file, as the build list names it
    std::string pointer;  // what is changed, as a JSON pointer into the scene
    bool remove = false;  // the pointed object is removed from its list
    json value;           // otherwise the pointed value becomes this
    std::string what;     // for the report
};

// Components that only draw: their numbers change nothing a level's end depends on.
bool PictureOnly(const std::string& type) {
    return type == "Renderer" || type == "ParticleEffect" || type == "Trail";
}

bool Plays(const json& object) {
    if (object.contains("template")) return true;
    for (const json& c : object.value("components", json::array()))
        if (!PictureOnly(c.value("type", ""))) return true;
    return false;
}

bool IsRef(const json& v) {
    return v.is_object() && v.contains("ref");
}

bool IsNumbers(const json& v) {
    return v.is_array() && !v.empty() &&
           std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
}

// The JSON pointer of a field of the component `type` on the object `id`, anywhere in `objects`; empty when
// there is none.
std::string PointerTo(const json& objects, const std::string& at, const std::string& id,
                      const std::string& type, const std::string& field) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        const std::string p = at + "/" + std::to_string(i);
        if (o.value("id", "") == id) {
            if (type == "position") return p + "/position/" + field;
            const json components = o.value("components", json::array());
            for (std::size_t k = 0; k < components.size(); ++k)
                if (components[k].value("type", "") == type)
                    return p + "/components/" + std::to_string(k) + "/" + field;
            return {};
        }
        if (o.contains("children"))
            if (std::string found = PointerTo(o["children"], p + "/children", id, type, field);
                !found.empty())
                return found;
    }
    return {};
}

// Values that once passed the validator and then aborted the run, took gigabytes or stalled the level until
// the run's limit: tried first, on the first level, every time.
struct Known {
    const char* id;
    const char* type;  // or "position"
    const char* field;
    json value;
};
std::vector<Known> KnownFaults() {
    return {
        {"flight", "NavSurface", "maxAgents", 536870912},
        {"flight", "NavSurface", "maxAgents", 100000},
        {"ground", "NavSurface", "maxAgents", 5000},
        {"crowd", "CrowdHart", "maxStickmansCount", 2147483647},
        {"ground", "NavSurface", "size", {0, 0}},
        {"flight", "NavSurface", "size", {0, 0}},
        {"ground", "NavSurface", "size", {1e30, 1e30}},
        {"flight", "NavSurface", "size", {1e30, 1e30}},
        {"crowd", "Mover", "SlowSpeed", 1e-30},
        {"crowd", "Mover", "FastSpeed", 1e-30},
        {"crowd", "CrowdHart", "MinimumSpeed", 1e-30},
        {"crowd", "CrowdHart", "MaximumSpeed", 1e-30},
        {"takeoff", "BoxCollider", "size", {0, 0, 0}},
        {"takeoff", "BoxCollider", "size", {1e30, 1e30, 1e30}},
        {"landing", "BoxCollider", "size", {0, 0, 0}},
        {"plate-1", "MergePlate", "posOffset", {1e30, 1e30, 1e30}},
        {"plate-1", "position", "2", 40000},
        {"plate-1", "position", "0", 40},
        {"plate-1", "position", "0", 7.5},
    };
}

void MutantsOf(const std::string& level, const json& objects, const std::string& at,
               std::vector<Mutant>& out) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        const std::string p = at + "/" + std::to_string(i);
        const std::string name = o.value("id", o.value("name", p));
        if (!Plays(o)) continue;
        const json components = o.value("components", json::array());
        bool removable = false;
        for (std::size_t k = 0; k < components.size(); ++k) {
            const json& c = components[k];
            const std::string type = c.value("type", "");
            removable |= type == "MultiplierGate" || type == "EnemyGroup" || type == "Trigger";
            if (PictureOnly(type)) continue;
            for (auto it = c.begin(); it != c.end(); ++it) {
                const std::string field = p + "/components/" + std::to_string(k) + "/" + it.key();
                const std::string label = level + ": " + name + ": " + type + "." + it.key();
                if (it->is_number()) {
                    const double v = it->get<double>();
                    out.push_back({level, field, false, 0, label + " = 0"});
                    out.push_back({level, field, false, v != 0 ? -v : -1.0, label + " negative"});
                    out.push_back({level, field, false, 1e6, label + " = 1e6"});
                    // The ends a count or a speed can take: the largest int, and a speed that barely moves.
                    out.push_back({level, field, false, 2147483647, label + " = 2147483647"});
                    out.push_back({level, field, false, 1e-30, label + " = 1e-30"});
                } else if (IsNumbers(*it)) {
                    out.push_back(
                        {level, field, false, json(std::vector<double>(it->size(), 0.0)), label + " = 0s"});
                    out.push_back({level, field, false, json(std::vector<double>(it->size(), 1e30)),
                                   label + " = 1e30s"});
                } else if (IsRef(*it)) {
                    out.push_back({level, field, false, nullptr, label + " dropped"});
                } else if (it->is_array() && !it->empty() && IsRef((*it)[0])) {
                    out.push_back({level, field, false, json::array(), label + " emptied"});
                }
            }
        }
        if (removable || o.contains("template"))
            out.push_back({level, p, true, nullptr, level + ": " + name + " removed"});
        if (o.contains("position")) {
            const double z = o["position"][2].get<double>();
            out.push_back({level, p + "/position/2", false, 0, level + ": " + name + ".position.z = 0"});
            out.push_back(
                {level, p + "/position/2", false, -z, level + ": " + name + ".position.z negative"});
            out.push_back({level, p + "/position/2", false, 1e6, level + ": " + name + ".position.z = 1e6"});
            out.push_back({level, p + "/position/1", false, 1e6, level + ": " + name + ".position.y = 1e6"});
        }
        if (o.contains("children")) MutantsOf(level, o["children"], p + "/children", out);
    }
}

json Apply(json scene, const Mutant& m) {
    const json::json_pointer p(m.pointer);
    if (m.remove) {
        json& list = scene[p.parent_pointer()];
        list.erase(std::size_t(std::stoul(p.back())));
    } else {
        scene[p] = m.value;
    }
    return scene;
}

proof::RunResult Run(const std::string& args) {
    const char* other = std::getenv("SKYCROWD_MUTANT_BIN");
    return proof::RunBinary(other ? other : SKYCROWD_BIN, args, "2>/dev/null");
}

struct Outcome {
    bool refused = false;  // --validate found a fault
    bool ended = false;    // the bot's level was won or lost within the bound
    std::string detail;
};

Outcome Try(const path& work, const path& content, const json& scene, const Mutant& m) {
    // A content folder of its own: the shipped templates, and a build of the persistent scene and the mutant.
    const path folder = work / "content";
    proof::fs::remove_all(folder);
    proof::fs::copy(content, folder, proof::fs::copy_options::recursive);
    const json build = proof::ReadJson(content / "build.json");
    proof::WriteJson(folder / "build.json", {{"scenes", {build["scenes"][0], m.level}}});
    proof::WriteJson(folder / m.level, Apply(scene, m));
    Outcome o;
    const proof::RunResult v = Run("--validate --quiet --content " + folder.string());
    if (v.code != 0 && v.code != 1) {
        o.detail = "--validate exited " + std::to_string(v.code);
        return o;
    }
    o.refused = v.code == 1;
    if (o.refused) return o;
    proof::fs::remove_all(work / "save");
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", kBound);
    const proof::RunResult r =
        Run("--headless --quiet --bot --levels 1 --report json --max-seconds " + std::string(bound) +
            " --content " + folder.string() + " --save-dir " + (work / "save").string());
    try {
        const json report = json::parse(r.out);
        const std::string result =
            report["levels"].empty() ? "none" : report["levels"][0].value("result", "");
        o.ended = result == "won" || result == "lost";
        o.detail = "exit " + std::to_string(r.code) + ", result " + result + ", " +
                   std::to_string(report.value("seconds", 0.0)) + " s";
    } catch (const std::exception&) {
        o.detail = "exit " + std::to_string(r.code) + ", no report: " + r.out.substr(0, 200);
    }
    return o;
}

struct Mutants : proof::TempDirTest {};

TEST_F(Mutants, EveryMutantTheValidatorPassesEnds) {
    const char* otherContent = std::getenv("SKYCROWD_MUTANT_CONTENT");
    const path content = otherContent ? otherContent : SKYCROWD_CONTENT;
    const json build = proof::ReadJson(content / "build.json");
    std::vector<Mutant> all;
    std::vector<json> scenes;
    std::map<std::string, std::size_t> sceneOf;
    for (std::size_t i = 1; i < build["scenes"].size(); ++i) {
        const std::string level = build["scenes"][i];
        if (sceneOf.count(level)) continue;
        sceneOf[level] = scenes.size();
        scenes.push_back(proof::ReadJson(content / level));
        MutantsOf(level, scenes.back()["objects"], "/objects", all);
    }
    ASSERT_FALSE(all.empty());

    // A spread over the whole list: every level is represented, and the same mutants run every time.
    std::size_t want = kDefaultSample;
    if (const char* env = std::getenv("SKYCROWD_MUTANTS"))
        want = std::string(env) == "all" ? all.size() : std::size_t(std::max(1, std::atoi(env)));
    std::vector<Mutant> known;
    const std::string first = build["scenes"][1];
    for (const Known& k : KnownFaults()) {
        const std::string pointer =
            PointerTo(scenes[sceneOf[first]]["objects"], "/objects", k.id, k.type, k.field);
        ASSERT_FALSE(pointer.empty()) << first << ": no " << k.id << " " << k.type;
        known.push_back({first, pointer, false, k.value,
                         first + ": " + k.id + ": " + k.type + "." + k.field + " = " + k.value.dump()});
    }
    std::vector<const Mutant*> chosen;
    for (const Mutant& m : known) chosen.push_back(&m);
    for (std::size_t i = 0; i < std::min(want, all.size()); ++i)
        chosen.push_back(&all[i * all.size() / std::min(want, all.size())]);

    int jobs = 1;
    if (const char* env = std::getenv("SKYCROWD_MUTANT_JOBS")) jobs = std::clamp(std::atoi(env), 1, 16);
    std::atomic<std::size_t> next{0};
    std::atomic<int> refused{0};
    std::mutex lock;
    std::vector<std::string> stalled;
    std::vector<std::thread> workers;
    for (int w = 0; w < jobs; ++w) {
        workers.emplace_back([&, w] {
            const path work = dir / ("job" + std::to_string(w));
            proof::fs::create_directories(work);
            for (std::size_t i; (i = next++) < chosen.size();) {
                const Mutant& m = *chosen[i];
                const Outcome o = Try(work, content, scenes[sceneOf[m.level]], m);
                if (o.refused) ++refused;
                if (!o.refused && !o.ended) {
                    std::lock_guard<std::mutex> g(lock);
                    stalled.push_back(m.what + " (" + o.detail + ")");
                    // Seen as they come in a long run.
                    if (chosen.size() > known.size() + std::size_t(kDefaultSample))
                        std::fprintf(stderr, "stalled: %s\n", stalled.back().c_str());
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();

    std::printf("mutants: %zu known and %zu of %zu tried, %zu passed the validator, %zu stalled\n",
                known.size(), chosen.size() - known.size(), all.size(),
                chosen.size() - std::size_t(refused.load()), stalled.size());
    std::sort(stalled.begin(), stalled.end());
    for (const std::string& s : stalled) ADD_FAILURE() << "passes --validate but does not end: " << s;
}

}  // namespace
