#pragma once
// ContentWatch (--watch): notices files of the content folder changing on disk and reloads the level in
// play when its scene, a template or a data file changed and the whole content is still sound. A broken
// edit is reported (file, object, field, as the validator words it) and the level plays on as it was.
//
// Polls the files' modification times and sizes, at most five times a second of wall-clock time: no
// kernel watch to set up or leak, the same on every file system, and cheap for a folder of a few dozen
// files (the check itself, a full --validate, takes tens of milliseconds).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Content;
class World;
}  // namespace engine

namespace skycrowd::app {

class ContentWatch {
  public:
    explicit ContentWatch(std::string dir);

    /// Looks at the folder when `now` (wall-clock seconds) is 0.2 s past the last look; reloads or reports.
    /// True when it reloaded the level.
    bool Poll(engine::World& world, engine::Content& content, double now);
    /// Looks now, whatever the time.
    bool Check(engine::World& world, engine::Content& content);

    /// Takes the folder as it is now as seen: a file the game wrote itself (the editor's save) reloads
    /// nothing.
    void Accept() { stamps_ = Scan(); }

    /// Faults of the last change that was refused; empty once the content is sound again.
    const std::vector<std::string>& faults() const { return faults_; }
    int reloads() const { return reloads_; }
    /// One line about the last thing done ("reloaded scenes/level2.json", "refused: 2 faults").
    const std::string& status() const { return status_; }

  private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Scan() const;

    std::string dir_;
    std::map<std::string, Stamp> stamps_;
    double last_ = -1;
    std::vector<std::string> faults_;
    int reloads_ = 0;
    std::string status_;
};

}  // namespace skycrowd::app
