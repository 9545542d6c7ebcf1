#include "app/Game.h"

#include <filesystem>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Social.h"
#include "engine/scene/World.h"
#include "camera/RegisterCameraRig.h"
#include "crowd/RegisterCrowdComponents.h"
#include "crowd/RegisterCrowdParts.h"
#include "engine/anim/AnimComponents.h"
#include "engine/camera/CameraComponents.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiComponents.h"
#include "game/RegisterGameComponents.h"
#include "level/RegisterLevelComponents.h"
#include "merge/RegisterMergeComponents.h"
#include "services/RegisterServicesComponents.h"
#include "ui/RegisterScreens.h"
#include "ui/RegisterDecorations.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {

void RegisterAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    engine::RegisterAnimComponents();
    engine::RegisterCameraComponents();
    engine::RegisterUiComponents();
    RegisterGameComponents();
    RegisterSaveComponents();
    RegisterCrowdPartsComponents();
    RegisterCrowdComponents();
    RegisterLevelComponents();
    RegisterCameraRigComponents();
    RegisterDecorationComponents();
    RegisterMergeComponents();
    RegisterScreenComponents();
    RegisterServicesComponents();
}

Game::Game() = default;

Game::~Game() {
    // Objects first (their OnDestroy may still reach the platform), then the services they used.
    world_.reset();
    engine::Platform::Get().Reset();
}

bool Game::Start(const Options& o, std::string& error) {
    RegisterAllComponents();
    engine::Random::Seed(o.seed);

    const std::string saveDir = o.saveDir.empty() ? engine::DefaultSaveDir() : o.saveDir;
    std::error_code ec;
    std::filesystem::create_directories(saveDir, ec);
    std::string storeError;
    store_ = engine::KeyValueStore::Open(saveDir + "/skycrowd.db", storeError);
    if (!store_) {
        // Play on without saving rather than not at all; nothing stored before is touched.
        engine::Log::Warning("cannot open the save database in " + saveDir + " (" + storeError +
                             "); progress will not be saved this time");
    }
    analytics_ = std::make_unique<engine::AnalyticsService>();
    std::string analyticsError;
    if (!analytics_->Open(saveDir + "/analytics.jsonl", analyticsError))
        engine::Log::Warning("analytics log not written: " + analyticsError);
    logWindow_ = std::make_unique<engine::LogWindow>();
    haptics_ = std::make_unique<engine::RecordingHaptics>();

    world_ = std::make_unique<engine::World>();
    // Headless until a window says it draws.
    world_->SetDrawn(false);
    engine::SocialService& social = engine::SocialService::Install(*world_);

    engine::Platform& p = engine::Platform::Get();
    p.SetStore(store_.get());
    p.SetAnalytics(analytics_.get());
    p.SetSocial(&social);
    p.SetLogWindow(logWindow_.get());
    p.SetHaptics(haptics_.get());

    content_ = std::make_unique<engine::Content>();
    {
        StartupSteps::Scope timed(steps_, "content");
        if (!content_->Open(o.contentDir, error)) return false;
        content_->Attach(*world_);
    }
    ConfigureLayers();
    std::string loadError;
    StartupSteps::Scope timed(steps_, "persistentScene");
    if (!world_->scenes().LoadSceneNow(0, &loadError)) {
        error = loadError;
        return false;
    }
    return true;
}

void Game::ConfigureLayers() {
    // Units pass through one another (the navigation keeps them apart); so do enemies, and triggers
    // only ever meet the crowd.
    engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(*world_);
    const auto layer = [&](const char* name) { return content_->LayerIndex(name); };
    const std::pair<const char*, const char*> apart[] = {
        {"Crowd", "Crowd"}, {"Enemy", "Enemy"}, {"Trigger", "Trigger"}, {"Trigger", "Ground"}, {"Trigger", "Enemy"}};
    for (auto [a, b] : apart)
        if (layer(a) >= 0 && layer(b) >= 0) physics.SetLayersCollide(layer(a), layer(b), false);
}

void Game::Step(float dt) { world_->Step(dt); }

void Game::FlushSave() {
    if (SaveLoadSystem* s = SaveLoadSystem::Instance()) s->FlushPending();
}

}  // namespace skycrowd::app
