/*
 * Checks content by building JSON documents in a scratch world and gathering what is wrong as
 * lines of text. ValidateContent walks the build list and the files it leads to, breadth first,
 * and hands parsed documents to ValidateDocument. That builds one document, flattens the object
 * tree into a list of Built entries, then runs the components' hooks and, for a level, the track
 * checks over that list. Slash-joined object paths tie built objects back to ids in the JSON, so
 * Collect and CollectIds must form them alike. Component pointers last only as long as the scratch
 * world, so findings become strings before it goes. RunValidate prints the lines and turns them
 * into an exit code.
 */
#include "app/Validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/LevelRules.h"
#include "crowd/CrowdHart.h"
#include "engine/content/Content.h"
#include "engine/content/JsonValues.h"
#include "engine/content/SceneBuilder.h"
#include "engine/nav/NavSurface.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "level/EnemyGroup.h"
#include "level/Trigger.h"
#include "merge/MergePlate.h"

namespace skycrowd::app {
namespace {

using nlohmann::json;

// Files a document names through { "template": "..." } and { "prefab": "..." }.
void CollectReferences(const json& j, std::vector<std::string>& out) {
    // Strings, numbers and null match neither branch and end the recursion. Repeated names are
    // kept here; ValidateContent drops them through its seen set.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Both the key and a string value are needed. A "template" key that holds an object or
            // array is walked like any other value, so references nested inside it are still
            // found.
            if ((it.key() == "template" || it.key() == "prefab") && it->is_string())
                out.push_back(it->get<std::string>());
            else
                CollectReferences(*it, out);
        }
    } else if (j.is_array()) {
        for (const json& e : j) CollectReferences(e, out);
    }
}

// Object paths of names (as the loader writes them) to the ids the file gives them; a path used twice
// keeps no id.
void CollectIds(const json& object, const std::string& parentPath, std::map<std::string, std::string>& ids) {
    // Guards the lookups below, which need an object; a stray number or string in a children array
    // is passed over.
    if (!object.is_object()) return;
    const std::string id = object.value("id", "");
    // A missing or non-string name falls back to the id, so the object still has a path segment.
    // With neither, the object is left out together with its whole subtree.
    const std::string name =
        object.contains("name") && object["name"].is_string() ? object["name"].get<std::string>() : id;
    if (!name.empty()) {
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        // emplace leaves an existing entry alone. A repeated path has its id blanked, not erased,
        // so a third object at that path still counts as a repeat. Two objects at "Track/Gate"
        // with ids "a" and "b" end as one entry with an empty id, and reports then show the path
        // alone.
        auto [it, added] = ids.emplace(path, id);
        if (!added) it->second.clear();
        if (auto children = object.find("children"); children != object.end() && children->is_array())
            for (const json& c : *children) CollectIds(c, path, ids);
    }
}

// A component of the scratch world with the path to report it under. The pointer is borrowed and
// must not be used once that world is destroyed.
struct Built {
    const engine::Component* component;
    std::string path;  // object path of names from the file's root, as the loader writes it
};

// Depth first, an object's components before those of its children, so the hooks and their reports
// follow the order of the tree.
void Collect(engine::GameObject& go, const std::string& parentPath, std::vector<Built>& out) {
    const std::string path = parentPath.empty() ? go.name() : parentPath + "/" + go.name();
    // A component already marked for destruction is left out, so its hook is not run and it does
    // not count as present in a level.
    for (const auto& c : go.components())
        if (!c->destroyRequested()) out.push_back({c.get(), path});
    for (engine::Transform* child : go.transform().children()) Collect(child->gameObject(), path, out);
}

// Objects beyond the world's extent whose parent is within it (one line a far branch).
void CollectFar(engine::GameObject& go, std::vector<engine::GameObject*>& out) {
    const engine::Vec3 p = go.transform().position();
    // Written as a negated "within" test so that NaN counts as far: NaN <= kWorldExtent is false.
    // A coordinate of exactly 10000 is still inside, 10001 is not.
    if (!(std::fabs(p.x) <= kWorldExtent && std::fabs(p.y) <= kWorldExtent &&
          std::fabs(p.z) <= kWorldExtent)) {
        // Returning here skips the children, which keeps the report to the topmost far object of a
        // branch.
        out.push_back(&go);
        return;
    }
    for (engine::Transform* child : go.transform().children()) CollectFar(child->gameObject(), out);
}

// The way through a level: the crowd runs on the surface it starts on to a take-off, flies, and lands at
// an EndFly trigger. A level without a take-off or a landing, or whose take-off lies off the crowd's
// surface, never ends.
bool Over(const engine::NavSurface& s, engine::Vec3 world) {
    // Measured in the surface's own space, so a turned or tilted surface works too. size.y is the
    // extent along local z. The sizes are full lengths, hence the halves: with size.x of 10, local
    // x may reach 5 plus kEdgeReach to either side.
    const engine::Vec3 local = s.WorldToSurface(world);
    return std::fabs(local.y) <= engine::NavSurface::kPlaneReach &&
           std::fabs(local.x) <= s.size.x * 0.5f + engine::NavSurface::kEdgeReach &&
           std::fabs(local.z) <= s.size.y * 0.5f + engine::NavSurface::kEdgeReach;
}

// Works on the flattened list of one level and appends to out. Each enabled take-off and each
// plate is tested against the crowd's start, while the flight itself is measured from the nearest
// take-off to the farthest landing along z.
void TrackFaults(const std::string& file, const std::vector<Built>& built,
                 const std::map<std::string, std::string>& ids, std::vector<std::string>& out) {
    // Adds the id only when the path is known and its id is not blank, so an ambiguous path never
    // shows the id of the wrong object.
    const auto named = [&](const Built& b) {
        auto id = ids.find(b.path);
        return file + ": object '" + b.path + "'" +
               (id != ids.end() && !id->second.empty() ? " (id '" + id->second + "')" : "");
    };
    // Gathered in a pass of their own, because a trigger or plate may come before the crowd or a
    // surface in the list.
    std::vector<const engine::NavSurface*> surfaces;
    const Built* crowd = nullptr;
    for (const Built& b : built) {
        if (auto* s = dynamic_cast<const engine::NavSurface*>(b.component)) surfaces.push_back(s);
        // With several CrowdHart components the last in the list is the one measured from.
        if (dynamic_cast<const CrowdHart*>(b.component)) crowd = &b;
    }
    const auto text = [](engine::Vec3 p) {
        return "(" + engine::ValidationReport::Number(p.x) + ", " + engine::ValidationReport::Number(p.y) +
               ", " + engine::ValidationReport::Number(p.z) + ")";
    };
    const auto where = [](const engine::Component* c) { return c->gameObject().transform().position(); };
    const Built* takeOffAt = nullptr;  // the first take-off along the track
    const Built* landingAt = nullptr;  // the last landing
    bool takeOff = false, landing = false;
    for (const Built& b : built) {
        const auto* t = dynamic_cast<const Trigger*>(b.component);
        // A disabled trigger counts as absent, so a level whose only StartFly is disabled gets the
        // "no StartFly trigger" line.
        if (!t || !t->enabled()) continue;
        if (t->triggerType == TriggerType::StartFly) {
            takeOff = true;
            // The strict comparison keeps the earlier entry on a tie. Take-offs at z 80 and z 50
            // leave the one at 50, whatever their order in the list.
            if (!takeOffAt || where(t).z < where(takeOffAt->component).z) takeOffAt = &b;
        }
        if (t->triggerType == TriggerType::EndFly) {
            landing = true;
            if (!landingAt || where(t).z > where(landingAt->component).z) landingAt = &b;
        }
        // Without a crowd there is no start to measure from; ValidateDocument reports the missing
        // CrowdHart itself.
        if (t->triggerType != TriggerType::StartFly || !crowd) continue;
        const engine::Vec3 start = where(crowd->component);
        const engine::Vec3 at = where(t);
        // One and the same surface must hold both points. A start on one surface and a take-off on
        // its neighbour fail, even when the two touch.
        const bool reached = std::any_of(surfaces.begin(), surfaces.end(), [&](const engine::NavSurface* s) {
            return Over(*s, start) && Over(*s, at);
        });
        // The take-off must lie more than one unit ahead in z, and this is judged only once a
        // shared surface is found, so a trigger gets one line at most. From a start at z 0, a
        // take-off at z 1 is reported and one at z 1.5 passes.
        if (!reached)
            out.push_back(
                named(b) + ": Trigger: the take-off at " + text(at) +
                " lies over no walkable surface (NavSurface) that the crowd starts on; it never takes off");
        else if (!(at.z > start.z + 1.0f))
            out.push_back(named(b) + ": Trigger: the take-off at " + text(at) +
                          " is not ahead of the crowd's start " + text(start) +
                          "; the units would take off where they stand");
    }
    // A unit bought on a plate walks from it to the crowd: a plate off the crowd's surface holds the start.
    for (const Built& b : built) {
        const auto* plate = dynamic_cast<const MergePlate*>(b.component);
        if (!crowd || !plate) continue;
        const engine::Vec3 start = where(crowd->component);
        // The plate's StandPosition is tested here, not its object's position as for triggers.
        const engine::Vec3 at = plate->StandPosition();
        const bool reached = std::any_of(surfaces.begin(), surfaces.end(), [&](const engine::NavSurface* s) {
            return Over(*s, start) && Over(*s, at);
        });
        if (!reached)
            out.push_back(
                named(b) + ": MergePlate: at " + text(at) +
                " lies over no walkable surface (NavSurface) that the crowd starts on; its units never "
                "reach the crowd");
    }
    // Without both ends there is no flight to measure; the lines at the end of the function report
    // whichever is missing.
    if (takeOffAt && landingAt) {
        const engine::Vec3 up = where(takeOffAt->component), down = where(landingAt->component);
        const bool flown = std::any_of(surfaces.begin(), surfaces.end(), [&](const engine::NavSurface* s) {
            return Over(*s, up) && Over(*s, down);
        });
        // Equal z values count as not ahead. The span over a surface is reported only when the
        // order is right, so the landing gets a single line.
        if (!(down.z > up.z))
            out.push_back(named(*landingAt) + ": Trigger: the landing at " + text(down) +
                          " is not ahead of the take-off at " + text(up) + "; the crowd never lands");
        else if (!flown)
            out.push_back(
                named(*landingAt) + ": Trigger: no walkable surface (NavSurface) spans the flight from the " +
                "take-off at " + text(up) + " to the landing at " + text(down) + "; the crowd never lands");
        // Enemies fly like the units: a group outside the flight is met on foot, where no one fights.
        for (const Built& b : built) {
            const auto* g = dynamic_cast<const EnemyGroup*>(b.component);
            if (!g) continue;
            const engine::Vec3 at = where(g);
            // Both bounds are exclusive. For a flight from z 50 to z 200, a group at 50 or at 200
            // is reported and one at 51 is not.
            if (!(at.z > up.z && at.z < down.z))
                out.push_back(named(b) + ": EnemyGroup: at " + text(at) +
                              ", outside the flight from the take-off (z " +
                              engine::ValidationReport::Number(up.z) + ") to the landing (z " +
                              engine::ValidationReport::Number(down.z) + ")");
        }
    }
    // These two belong to the scene as a whole, so they carry no object path. Both appear when the
    // level has neither trigger.
    if (!takeOff) out.push_back(file + ": scene: Trigger: no StartFly trigger; the crowd never takes off");
    if (!landing)
        out.push_back(file + ": scene: Trigger: no EndFly trigger; the crowd never lands by the boss");
}

// Searches only from index from onwards, so a line is compared with those of the current document
// and earlier entries stay untouched. ValidateContent removes repeats across documents afterwards.
void AppendUnique(std::vector<std::string>& lines, std::size_t from, std::string line) {
    // A template used by several instances repeats its loader faults; each is worth reading once.
    if (std::find(lines.begin() + std::ptrdiff_t(from), lines.end(), line) == lines.end())
        lines.push_back(std::move(line));
}

}  // namespace

// One file: the loader's faults, then every hook's, then (for a level) what the level lacks.
void ValidateDocument(engine::Content& content, const std::string& file, const json& document, bool level,
                      std::vector<std::string>& faults) {
    // Marks where this document's lines begin; the caller's vector may already hold others.
    const std::size_t before = faults.size();
    // Everything below walks the document recursively.
    if (engine::JsonDeeperThan(document, engine::kMaxJsonDepth)) {
        faults.push_back(file + ": nested deeper than " + std::to_string(engine::kMaxJsonDepth) +
                         " levels of arrays and objects (the limit of a content file)");
        return;
    }
    // Kept apart until the end so that loader faults come before hook faults, whatever order they
    // were found in.
    std::vector<std::string> loadFaults;
    std::vector<std::string> hookFaults;
    // Remembered so that the caller's world can be made current again after the scratch world is
    // gone.
    engine::World* previous = engine::World::Current();
    {
        engine::World scratch;
        engine::Scene* scene = scratch.scenes().CreateScene("validate");
        // Everything is built under an inactive holder: nothing wakes, not even after the batch.
        engine::GameObject* holder = scratch.CreateObject("validate", scene);
        // Switched off before the builder adds anything below it; doing this after the build would
        // be too late to keep objects from waking.
        holder->SetActive(false);
        // A document with both keys is treated as a scene, since isScene is tested first
        // throughout.
        const bool isScene = document.is_object() && document.contains("objects");
        const bool isTemplate = document.is_object() && document.contains("object");
        scratch.BeginBatch();
        {
            // The inner block ends the builder's life before EndBatch is called.
            engine::SceneBuilder builder(content, scratch, loadFaults, engine::Fields::Mode::Validate);
            if (isScene)
                builder.BuildScene(document, file, scene, &holder->transform());
            else if (isTemplate)
                builder.BuildTemplateDocument(document, file, scene, &holder->transform());
            else
                loadFaults.push_back(file +
                                     ": neither a scene file {\"objects\": [...]} nor a template file "
                                     "{\"object\": {...}}");
            // Comes after the whole tree is built and still inside the batch.
            builder.ApplyFields();
        }
        scratch.EndBatch();

        // The roots are collected with an empty parent path, so the holder's name stays out and
        // the paths match those CollectIds makes from the file.
        std::vector<Built> built;
        for (engine::Transform* root : holder->transform().children()) Collect(root->gameObject(), "", built);
        engine::ValidationReport report;
        std::vector<const engine::Component*> all;
        all.reserve(built.size());
        for (const Built& b : built) all.push_back(b.component);
        // The report receives the complete list before the first hook runs, so the result of a
        // hook does not depend on how many components came before it.
        report.SetComponents(all, isScene);
        for (const Built& b : built) b.component->Validate(report);
        // Filled from this document alone. Objects that come from a referenced template are not
        // opened here, so their paths usually have no id to show.
        std::map<std::string, std::string> ids;
        // Indexing a const json with a key that is absent is not allowed; isScene and isTemplate
        // guarantee the keys used here.
        if (isScene && document["objects"].is_array())
            for (const json& o : document["objects"]) CollectIds(o, "", ids);
        else if (isTemplate)
            CollectIds(document["object"], "", ids);
        for (const auto& e : report.entries()) {
            // Entries name only a component, so its path is looked up by pointer; "?" stands in
            // for one that is not in the list.
            auto where = std::find_if(built.begin(), built.end(),
                                      [&](const Built& b) { return b.component == e.component; });
            const std::string path = where != built.end() ? where->path : "?";
            auto id = ids.find(path);
            const std::string idText =
                id != ids.end() && !id->second.empty() ? " (id '" + id->second + "')" : "";
            hookFaults.push_back(file + ": object '" + path + "'" + idText + ": " + e.component->TypeName() +
                                 ": " + (e.field.empty() ? "" : "field '" + e.field + "': ") + e.what);
        }

        // Far objects: nothing reaches them (a boss out there keeps the crowd flying for ever).
        std::vector<engine::GameObject*> far;
        for (engine::Transform* root : holder->transform().children()) CollectFar(root->gameObject(), far);
        for (engine::GameObject* go : far) {
            const engine::Vec3 p = go->transform().position();
            std::string path = go->name();
            // Climbs from the object to just below the holder, putting each parent's name in
            // front. "Boss" under "Arena" becomes "Arena/Boss", the same form as the keys of ids.
            for (engine::Transform* t = go->transform().parent(); t && t != &holder->transform();
                 t = t->parent())
                path = t->gameObject().name() + "/" + path;
            auto id = ids.find(path);
            const std::string idText =
                id != ids.end() && !id->second.empty() ? " (id '" + id->second + "')" : "";
            hookFaults.push_back(file + ": object '" + path + "'" + idText + ": key 'position': (" +
                                 engine::ValidationReport::Number(p.x) + ", " +
                                 engine::ValidationReport::Number(p.y) + ", " +
                                 engine::ValidationReport::Number(p.z) + ") in the world lies beyond " +
                                 engine::ValidationReport::Number(kWorldExtent) +
                                 " units from the origin, the extent of a level");
        }

        if (level && isScene) {
            TrackFaults(file, built, ids, hookFaults);
            // Labels are built the same way as in TrackFaults, so lines from LevelCourseFaults
            // name objects alike.
            std::vector<LevelPart> parts;
            for (const Built& b : built) {
                auto id = ids.find(b.path);
                parts.push_back(
                    {b.component,
                     file + ": object '" + b.path + "'" +
                         (id != ids.end() && !id->second.empty() ? " (id '" + id->second + "')" : "")});
            }
            LevelCourseFaults(file, parts, hookFaults);
        }

        if (level && isScene) {
            for (const char* needed : {"CrowdHart", "Boss", "MergeManager"}) {
                // Presence is all that counts: a disabled component or several of one type also
                // satisfy it. Going through string_view compares the text of the type name, not
                // the address of a literal.
                const bool present = std::any_of(built.begin(), built.end(), [&](const Built& b) {
                    return std::string_view(b.component->TypeName()) == needed;
                });
                if (!present)
                    hookFaults.push_back(
                        file + ": scene: " + needed +
                        ": missing; a level needs the crowd (CrowdHart), the boss (Boss) and "
                        "the merge board (MergeManager)");
            }
        }
    }
    // Must stay after the closing brace above, when the scratch world has been destroyed. With no
    // world current before, there is nothing to restore.
    if (previous) previous->MakeCurrent();
    for (std::string& f : loadFaults) AppendUnique(faults, before, std::move(f));
    for (std::string& f : hookFaults) AppendUnique(faults, before, std::move(f));
}

ValidationResult ValidateContent(const std::string& dir) {
    RegisterAllComponents();
    ValidationResult result;
    engine::Content content;
    std::string error;
    // Nothing can be checked without an open folder, so the result holds this one fault and no
    // files.
    if (!content.Open(dir, error)) {
        result.faults.push_back(error);
        return result;
    }
    struct Item {
        std::string file;
        bool level;
    };
    const std::vector<std::string>& build = content.buildList();
    // What no build can play: nothing to start, nothing after the persistent scene, a level twice.
    if (build.empty())
        result.faults.push_back(
            "build.json: field 'scenes': empty; the build needs the persistent scene and at "
            "least one level");
    else if (build.size() == 1)
        result.faults.push_back("build.json: field 'scenes': only the persistent scene (" + build[0] +
                                "); the build has no level to play");
    // Looks for each entry among those before it. In [main, a, b, a], i = 3 finds "a" at 1 and
    // reports scenes[3] as also at scenes[1]. A third copy points to that first one as well.
    for (std::size_t i = 1; i < build.size(); ++i) {
        auto first = std::find(build.begin(), build.begin() + std::ptrdiff_t(i), build[i]);
        if (first != build.begin() + std::ptrdiff_t(i))
            result.faults.push_back("build.json: field 'scenes[" + std::to_string(i) + "]': '" + build[i] +
                                    "' is listed twice (also at scenes[" +
                                    std::to_string(first - build.begin()) + "])");
    }
    std::deque<Item> queue;
    // Names are entered when queued, not when checked. That ends template cycles and keeps a file
    // named by many others to a single check.
    std::set<std::string> seen;
    // Index 0 is the persistent scene and gets no level checks. A name listed twice is queued
    // once, with the flag of its first position.
    for (std::size_t i = 0; i < build.size(); ++i)
        if (seen.insert(build[i]).second) queue.push_back({build[i], i >= 1});
    while (!queue.empty()) {
        // Copied, because pop_front destroys the element.
        const Item item = queue.front();
        queue.pop_front();
        // Recorded before reading, so a file that cannot be read still counts in the summary.
        result.files.push_back(item.file);
        json document;
        if (!engine::ReadJsonFile(dir + "/" + item.file, document, error)) {
            result.faults.push_back(error);
            continue;
        }
        // Only build list entries must be scenes; a file reached by reference may be a template.
        // The first matching index is reported.
        const auto index = std::find(build.begin(), build.end(), item.file);
        if (index != build.end() && !(document.is_object() && document.contains("objects"))) {
            const std::string at = std::to_string(index - build.begin());
            result.faults.push_back("build.json: field 'scenes[" + at + "]': '" + item.file + "' is " +
                                    (document.is_object() && document.contains("object")
                                         ? "a template file, not a scene"
                                         : "not a scene file {\"objects\": [...]}"));
            // Skips the references too, so templates named only by this file are not checked.
            continue;
        }
        ValidateDocument(content, item.file, document, item.level, result.faults);
        std::vector<std::string> named;
        CollectReferences(document, named);
        // Referenced files join the back of the queue without level checks. A scene of the build
        // list is already in seen and keeps its own flag.
        for (const std::string& n : named) {
            // A missing file, or one outside the folder, is already a fault of the file that names it.
            std::string full, outside;
            if (!content.Locate(n, full, outside) || !std::filesystem::is_regular_file(full)) continue;
            if (seen.insert(n).second) queue.push_back({n, false});
        }
    }
    // A fault reached from several files (a template cycle, a template that does not load) reads once.
    std::vector<std::string> unique;
    std::set<std::string> told;
    // insert copies the line into the set before it is moved out, and its second value is true
    // only the first time. The first occurrence stays in place, so the order of the faults is
    // kept.
    for (std::string& f : result.faults)
        if (told.insert(f).second) unique.push_back(std::move(f));
    result.faults = std::move(unique);
    return result;
}

int RunValidate(const std::string& dir, bool quiet) {
    const ValidationResult r = ValidateContent(dir);
    for (const std::string& f : r.faults) std::printf("%s\n", f.c_str());
    // Pushes the faults out before the summary goes to stderr, so they come first when both
    // streams share one terminal or log.
    std::fflush(stdout);
    if (!quiet)
        std::fprintf(stderr, "skycrowd --validate: %zu file(s) checked in %s, %zu fault(s)\n", r.files.size(),
                     dir.c_str(), r.faults.size());
    // The exit code rests on the faults alone; quiet silences the summary and changes neither the
    // printed faults nor the code.
    return r.faults.empty() ? 0 : 1;
}

}  // namespace skycrowd::app
