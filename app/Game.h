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
    /// Where Start times its steps ("content", "persistent scene"); none unless set.
    void TimeStartupInto(StartupSteps* steps) { steps_ = steps; }
    void Step(float dt);
    /// Writes a pending save at once (quit, background).
    void FlushSave();

    engine::World& world() { return *world_; }
    engine::RecordingHaptics& haptics() { return *haptics_; }

private:
    void ConfigureLayers();

    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::AnalyticsService> analytics_;
    std::unique_ptr<engine::LogWindow> logWindow_;
    std::unique_ptr<engine::RecordingHaptics> haptics_;
    std::unique_ptr<engine::Content> content_;
    std::unique_ptr<engine::World> world_;
    StartupSteps* steps_ = nullptr;
};

/// Registers every component type of the host and the game (once).
void RegisterAllComponents();

}  // namespace skycrowd::app
