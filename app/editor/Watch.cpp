/*
 * Compares scans of the content folder and restarts the level in play when a change that concerns
 * it leaves the content sound. Poll limits how often Check runs; Check finds the changed files,
 * validates the folder and then decides on a reload. The new scan replaces the old before
 * validation, so a refused edit is reported once and not looked at again until a file changes.
 */
#include "app/editor/Watch.h"

#include "app/Validate.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "game/GameC.h"

namespace skycrowd::app {

namespace fs = std::filesystem;

ContentWatch::ContentWatch(std::string dir) : dir_(std::move(dir)) {
    stamps_ = Scan();
}

std::map<std::string, ContentWatch::Stamp> ContentWatch::Scan() const {
    std::map<std::string, Stamp> out;
    std::error_code ec;
    // The error-code overloads keep a file that vanishes during the scan from throwing.
    for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        Stamp s;
        s.time = it->last_write_time(ec);
        s.size = it->file_size(ec);
        out[fs::relative(it->path(), dir_, ec).generic_string()] = s;
    }
    return out;
}

bool ContentWatch::Poll(engine::World& world, engine::Content& content, double now) {
    // last_ starts at -1, so the first call looks at once. After a look at 10.0, a call at 10.1 is
    // turned away and one at 10.25 looks again.
    if (last_ >= 0 && now - last_ < 0.2) return false;
    last_ = now;
    return Check(world, content);
}

bool ContentWatch::Check(engine::World& world, engine::Content& content) {
    std::map<std::string, Stamp> now = Scan();
    if (now == stamps_) return false;
    std::vector<std::string> changed;
    for (auto& [file, stamp] : now)
        if (auto it = stamps_.find(file); it == stamps_.end() || !(it->second == stamp))
            changed.push_back(file);
    // Names found only in the old scan are removed files. The two maps differ, so these loops add
    // at least one name, which changed.front() below relies on.
    for (auto& [file, stamp] : stamps_)
        if (!now.count(file)) changed.push_back(file);
    stamps_ = std::move(now);

    // The whole folder is checked: a template edit can break every level that places it.
    engine::World* current = engine::World::Current();
    ValidationResult checked = ValidateContent(dir_);
    // Validation may leave another world current, so the game's is put back before the reload code
    // runs.
    if (current) current->MakeCurrent();
    if (!checked.faults.empty()) {
        faults_ = std::move(checked.faults);
        status_ = "refused: " + std::to_string(faults_.size()) + " fault(s); the level plays on unchanged";
        for (const std::string& f : faults_) engine::Log::Error("--watch: " + f);
        engine::Log::Warning("--watch: " + status_);
        return false;
    }
    faults_.clear();

    engine::Scene* level = world.scenes().GetSceneAt(1);
    const std::string levelPath = level ? level->path() : std::string();
    bool reload = false, persistent = false;
    for (const std::string& file : changed) {
        // With scenes/level2.json in play, a change to it or to a file outside scenes/ reloads; a
        // change to scenes/level3.json is only checked.
        if (file == levelPath || file.rfind("scenes/", 0) != 0) reload = true;
        if (!content.buildList().empty() && file == content.buildList()[0]) persistent = true;
    }
    if (persistent)
        engine::Log::Warning(
            "--watch: the persistent scene changed; it is read only at start (restart to see it)");
    GameC* game = GameC::Instance();
    if (!reload || !game || levelPath.empty()) {
        status_ = "checked " + changed.front() + (changed.size() > 1 ? " and more" : "") + ": sound";
        return false;
    }
    // Must come before RestartLevel, or the restart would build from the prototypes of the old
    // templates.
    content.ForgetPrototypes(world);  // instances of changed templates build from the files again
    content.SetSceneOverride(levelPath, nullptr);
    game->RestartLevel();
    ++reloads_;
    status_ = "reloaded " + levelPath + " (" + changed.front() + (changed.size() > 1 ? " and more" : "") +
              " changed)";
    engine::Log::Info("--watch: " + status_);
    return true;
}

}  // namespace skycrowd::app
