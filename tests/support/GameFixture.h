#pragma once
// A headless game for tests: in-memory store, recording platform services, and a build list whose scenes
// are made in code (scene 0 is the persistent scene with the game controller, the level controller with a
// scene provider and the save system). Extra per-scene builders can be set before Boot().
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Social.h"
#include "engine/scene/World.h"

namespace skycrowd::test {

class GameFixture : public ::testing::Test {
  public:
    using SceneBuilder = std::function<void(engine::World&, engine::Scene&)>;

    /// The store survives Reboot(), as a save database survives a restart.
    std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenInMemory();
    engine::AnalyticsService analytics;
    engine::LogWindow logWindow;
    engine::RecordingHaptics haptics;
    std::unique_ptr<engine::World> world;

    /// Trace lines and log lines seen since Boot().
    std::vector<nlohmann::json> trace;
    std::vector<std::pair<engine::LogLevel, std::string>> logs;

    /// Scenes of the build: index 0 is the persistent scene.
    int levelCount = 3;
    std::map<int, SceneBuilder> levelBuilders;
    /// Build indices whose load fails (the loader says why).
    std::set<int> brokenLevels;
    bool withProvider = true;
    float saveDelay = 1.0f;

    void SetUp() override;
    void TearDown() override;

    /// Makes the world and loads the persistent scene (its objects wake in this call).
    void Boot();
    /// Ends the running world (as a quit) and boots a new one on the same store.
    void Reboot();
    void Shutdown();

    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    /// Steps until the predicate holds; false after `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000, float dt = 1.0f / 60.0f);

    /// Trace events named `event`, in order.
    std::vector<nlohmann::json> Events(const std::string& event) const;
    /// Index in `trace` of the first line of `event` (at or after `from`), or -1.
    int IndexOf(const std::string& event, int from = 0) const;
    bool LoggedContaining(const std::string& text) const;

  private:
    void BuildPersistent(engine::World& w, engine::Scene& s);
    int traceSink_ = 0;
    int logSink_ = 0;
};

}  // namespace skycrowd::test
