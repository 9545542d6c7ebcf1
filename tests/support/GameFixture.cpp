/*
 * Runs a game inside the test process, without a window or files. SetUp seeds the random stream,
 * registers components and attaches the trace and log sinks; the test then calls Boot, which wires
 * the fixture's own services into the process-wide platform and loads scene 0. From there time
 * moves only through Step and StepUntil, while the sinks fill the vectors that Events, IndexOf and
 * LoggedContaining search. Shutdown undoes the boot, and TearDown calls it before it detaches the
 * sinks.
 */
#include "tests/support/GameFixture.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "game/GameC.h"
#include "game/LevelProviders.h"
#include "game/LevelsController.h"
#include "game/RegisterGameComponents.h"
#include "save/SaveLoadSystem.h"
#include "services/AnalyticsHelper.h"
#include "services/GameServices.h"
#include "services/TapticController.h"

namespace skycrowd::test {

void GameFixture::SetUp() {
    engine::Log::SetStderr(false);
    // The random stream is process-wide: every test starts from the same draw, whatever ran before it.
    engine::Random::Seed(1);
    RegisterGameComponents();
    RegisterSaveComponents();
    GameServices::Install();
    traceSink_ = engine::Trace::AddSink([this](const nlohmann::json& line) { trace.push_back(line); });
    logSink_ = engine::Log::AddSink(
        [this](engine::LogLevel l, std::string_view m) { logs.emplace_back(l, std::string(m)); });
}

// The world ends while the sinks are still attached, so what it logs or traces on the way out is
// recorded. The sinks capture this fixture and must be gone before it is destroyed.
void GameFixture::TearDown() {
    Shutdown();
    engine::Trace::RemoveSink(traceSink_);
    engine::Log::RemoveSink(logSink_);
    engine::Log::SetStderr(true);
}

void GameFixture::BuildPersistent(engine::World& w, engine::Scene& s) {
    engine::GameObject* game = w.CreateObject("Game", &s);
    game->AddComponent<GameC>();
    game->AddComponent<LevelsController>();
    if (withProvider) game->AddComponent<SceneLevelsProvider>();
    engine::GameObject* save = w.CreateObject("Save", &s);
    save->AddComponent<SaveLoadSystem>()->saveDelay = saveDelay;
}

void GameFixture::Boot() {
    engine::Platform& p = engine::Platform::Get();
    p.Reset();
    p.SetStore(store.get());
    p.SetAnalytics(&analytics);
    p.SetLogWindow(&logWindow);
    p.SetHaptics(&haptics);
    world = std::make_unique<engine::World>();
    p.SetSocial(&engine::SocialService::Install(*world));
    std::vector<std::string> build{"persistent"};
    for (int i = 1; i <= levelCount; ++i) build.push_back("level" + std::to_string(i));
    world->scenes().SetBuildList(build);
    // The loader reads levelBuilders and brokenLevels at each load, so a test may change them
    // after Boot; levelCount is read once, for the build list.
    world->scenes().SetLoader([this](engine::Scene& scene, const std::string& path, std::string& error) {
        engine::World& w = *world;
        if (path == "persistent") {
            BuildPersistent(w, scene);
            return true;
        }
        const int index = w.scenes().GetBuildIndexByPath(path);
        if (brokenLevels.count(index)) {
            error = path + ": broken on purpose";
            return false;
        }
        auto it = levelBuilders.find(index);
        if (it != levelBuilders.end())
            it->second(w, scene);
        else
            w.CreateObject("Level " + path, &scene);
        return true;
    });
    std::string error;
    // A failed assertion leaves only Boot, not the test that called it.
    ASSERT_NE(world->scenes().LoadSceneNow(0, &error), nullptr) << error;
}

void GameFixture::Shutdown() {
    // The world goes first, so its objects end before the static state and platform services they
    // may use are reset.
    world.reset();
    TapticController::ResetForTests();
    AnalyticsHelper::ResetForTests();
    GameC::isGameActive = false;
    GameC::OnUpdate.Clear();
    engine::Platform::Get().Reset();
}

void GameFixture::Reboot() {
    Shutdown();
    trace.clear();
    Boot();
}

void GameFixture::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) world->Step(dt);
}

bool GameFixture::StepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        world->Step(dt);
    }
    // The predicate is checked before each step and once after the last: with maxFrames 2 it runs
    // up to three times.
    return done();
}

std::vector<nlohmann::json> GameFixture::Events(const std::string& event) const {
    std::vector<nlohmann::json> out;
    for (auto& l : trace)
        if (l["event"] == event) out.push_back(l);
    return out;
}

// To find the next match, pass the last index plus one; a negative start is not handled.
int GameFixture::IndexOf(const std::string& event, int from) const {
    for (int i = from; i < int(trace.size()); ++i)
        if (trace[std::size_t(i)]["event"] == event) return i;
    return -1;
}

bool GameFixture::LoggedContaining(const std::string& text) const {
    for (auto& [l, m] : logs)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace skycrowd::test
