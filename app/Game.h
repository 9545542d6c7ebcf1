#pragma once
// One running game: platform services, the world, the content, the persistent scene.
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/StartupSteps.h"

namespace engine {
class World;
class Content;
class KeyValueStore;
class FolderLock;
class AnalyticsService;
class LogWindow;
class RecordingHaptics;
class SocialService;
}  // namespace engine

namespace skycrowd::app {

class Game {
public:
    Game();
    ~Game();
    /// Opens the save folder, the content and the persistent scene; false with a message on failure.
    bool Start(const Options& options, std::string& error);
    /// Call before Start for a game that will never sound (headless): its sound clips are not made.
    void SetSoundless() { soundless_ = true; }
    /// Where Start times its steps ("content", "persistent scene"); none unless set.
    void TimeStartupInto(StartupSteps* steps) { steps_ = steps; }
    void Step(float dt);
    /// Writes a pending save at once (quit, background).
    void FlushSave();

    struct SaveState {
        bool saved = false;  // the last change reached the store (or there was none to write)
        std::string why;     // when not saved: why, naming the file or the failure
    };
    /// After FlushSave: whether the progress in memory is the progress stored.
    SaveState SaveStatus() const;
    /// Start failed because another game holds the save folder.
    bool saveFolderInUse() const { return saveFolderInUse_; }
    /// The save folder in use (the default one when no --save-dir was given); set by Start.
    const std::string& saveDir() const { return saveDir_; }
    /// What the player should be told once at start about saving (a store that can only be read), in
    /// short lines for a message box; empty when all is well.
    const std::string& saveNotice() const { return notice_; }

    engine::World& world() { return *world_; }
    engine::RecordingHaptics& haptics() { return *haptics_; }
    engine::Content& content() { return *content_; }

private:
    void ConfigureLayers();

    bool saveFolderInUse_ = false;
    std::string saveDir_;
    std::string storeProblem_;
    std::string notice_;

    // Released last: the store is closed before another game may open the folder.
    std::unique_ptr<engine::FolderLock> folderLock_;
    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::AnalyticsService> analytics_;
    std::unique_ptr<engine::LogWindow> logWindow_;
    std::unique_ptr<engine::RecordingHaptics> haptics_;
    std::unique_ptr<engine::Content> content_;
    std::unique_ptr<engine::World> world_;
    StartupSteps* steps_ = nullptr;
    bool soundless_ = false;
};

/// Registers every component type of the host and the game (once).
void RegisterAllComponents();

}  // namespace skycrowd::app
