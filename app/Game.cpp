/*
 * Builds one running game and takes it down again. Start goes from the save folder and its lock to
 * the store and the other services, then the world, the content and last the persistent scene,
 * since each stage leans on those before it. Trouble with the store or the analytics log only
 * costs a warning, while a refused folder, a folder in use, or content or a scene that does not
 * load ends Start with a message. Once it is running, Step advances the world, and FlushSave
 * followed by SaveStatus tells whether the progress was stored.
 */
#include "app/Game.h"

#include <filesystem>

#include "app/OutputPaths.h"
#include "camera/RegisterCameraRig.h"
#include "crowd/RegisterCrowdComponents.h"
#include "crowd/RegisterCrowdParts.h"
#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/camera/CameraComponents.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/FolderLock.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Social.h"
#include "engine/scene/World.h"
#include "engine/ui/UiComponents.h"
#include "game/RegisterGameComponents.h"
#include "level/RegisterLevelComponents.h"
#include "merge/RegisterMergeComponents.h"
#include "save/SaveLoadSystem.h"
#include "services/RegisterServicesComponents.h"
#include "ui/RegisterDecorations.h"
#include "ui/RegisterScreens.h"

namespace skycrowd::app {

void RegisterAllComponents() {
    // The flag belongs to the process, not to a Game, so a second Game started later does not
    // register the types again.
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
    // This body runs before the members are destroyed, so the platform is reset while the services
    // whose raw pointers Start gave it still exist.
    engine::Platform::Get().Reset();
}

// A false from the folder check or the lock leaves world_ and content_ null, so world() and
// content() must not be used then; a false from the content or the scene comes after both were
// made.
bool Game::Start(const Options& o, std::string& error) {
    RegisterAllComponents();
    // Seeded before the scene loads, so that random draws made during loading follow the seed too.
    engine::Random::Seed(o.seed);

    const std::string saveDir = o.saveDir.empty() ? engine::DefaultSaveDir() : o.saveDir;
    saveDir_ = saveDir;
    if (std::string linked = CheckSaveFolder(saveDir); !linked.empty()) {
        error = linked;
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(saveDir, ec);
    // One game per folder: a second one would write its own, older progress over the first one's.
    std::string lockError;
    switch (engine::FolderLock::Acquire(saveDir, folderLock_, lockError)) {
        case engine::FolderLock::Result::Locked: break;
        case engine::FolderLock::Result::InUse:
            // Lets the caller tell this failure from the others, which give only a message.
            saveFolderInUse_ = true;
            error = lockError + "; close it first (or give this one another --save-dir)";
            return false;
        case engine::FolderLock::Result::Unlocked:
            engine::Log::Warning("cannot lock the save folder (" + lockError + "); playing on without the lock");
            break;
    }
    // A FIFO or a device where a file of ours goes would block the open (or worse); it is refused unread.
    const auto notAFile = [](const std::string& path) {
        std::error_code e;
        const auto status = std::filesystem::status(path, e);
        // A missing path passes, and so does one whose status cannot be read: the open that
        // follows deals with those. status follows links, so a link to a regular file passes as
        // well.
        return !e && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    };
    std::string storeError;
    const std::string storePath = saveDir + "/" + kStoreFile;
    if (notAFile(storePath))
        storeError = storePath + " is not a regular file";
    else
        store_ = engine::KeyValueStore::Open(storePath, storeError);
    if (!store_) {
        // Play on without saving rather than not at all; nothing stored before is touched.
        storeProblem_ = "cannot open the save database in " + saveDir + " (" + storeError + ")";
        engine::Log::Warning(storeProblem_ + "; progress will not be saved this time");
    } else if (store_->readOnly()) {
        // Short lines: a message box does not wrap them.
        std::string why = store_->lastError();
        // Breaks the message after each colon: "a: b: c" becomes three lines, "a:", "b:" and "c".
        // The replacement is as long as what it replaces, so searching on from at + 1 skips
        // nothing.
        for (std::size_t at = why.find(": "); at != std::string::npos; at = why.find(": ", at + 1))
            why.replace(at, 2, ":\n");
        notice_ = "Your saved progress is shown,\nbut new progress cannot be saved for now:\n\n" + why +
                  "\n\nThe game keeps trying to save.";
        engine::Log::Warning("progress is shown but cannot be saved for now (" + store_->lastError() +
                             "); the game keeps trying");
    }
    // The service is made and handed to the platform even when its file cannot be opened; the game
    // then starts without that log.
    analytics_ = std::make_unique<engine::AnalyticsService>();
    std::string analyticsError;
    const std::string analyticsPath = saveDir + "/" + kAnalyticsFile;
    if (notAFile(analyticsPath))
        engine::Log::Warning("analytics log not written: " + analyticsPath + " is not a regular file");
    else if (!analytics_->Open(analyticsPath, analyticsError))
        engine::Log::Warning("analytics log not written: " + analyticsError);
    logWindow_ = std::make_unique<engine::LogWindow>();
    haptics_ = std::make_unique<engine::RecordingHaptics>();

    world_ = std::make_unique<engine::World>();
    // Headless until a window says it draws.
    world_->SetDrawn(false);
    if (soundless_) engine::AudioSystem::Of(*world_).SetSoundless(true);
    engine::SocialService& social = engine::SocialService::Install(*world_);

    // Set before the persistent scene loads, because its objects may reach for these services. The
    // platform gets plain pointers; this Game keeps owning the store, analytics, log window and
    // haptics.
    engine::Platform& p = engine::Platform::Get();
    p.SetStore(store_.get());
    p.SetAnalytics(analytics_.get());
    p.SetSocial(&social);
    p.SetLogWindow(logWindow_.get());
    p.SetHaptics(haptics_.get());

    content_ = std::make_unique<engine::Content>();
    {
        // The block closes this scope after Attach, so setting up the layers is not timed as
        // content.
        StartupSteps::Scope timed(steps_, "content");
        if (!content_->Open(o.contentDir, error)) return false;
        content_->Attach(*world_);
    }
    // Needs the content open, as the layer names are looked up there, and comes before the scene
    // so that its objects meet the final collision rules.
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
    const std::pair<const char*, const char*> apart[] = {{"Crowd", "Crowd"},
                                                         {"Enemy", "Enemy"},
                                                         {"Trigger", "Trigger"},
                                                         {"Trigger", "Ground"},
                                                         {"Trigger", "Enemy"}};
    // A pair is skipped when the content has no index for either name, which leaves the default
    // collision rule for it. Trigger against Crowd is not in the list, so that pair is not
    // switched off.
    for (auto [a, b] : apart)
        if (layer(a) >= 0 && layer(b) >= 0) physics.SetLayersCollide(layer(a), layer(b), false);
}

void Game::Step(float dt) {
    world_->Step(dt);
}

void Game::FlushSave() {
    if (SaveLoadSystem* s = SaveLoadSystem::Instance()) s->FlushPending();
}

// Checked from the root cause outwards, so that a store that never opened is named rather than the
// pending save it leads to. storeProblem_ is empty here only if Start did not get as far as
// opening the store. A read-only store passes the first test, and the pending save decides.
Game::SaveState Game::SaveStatus() const {
    if (!store_) return {false, storeProblem_.empty() ? "no save database" : storeProblem_};
    SaveLoadSystem* s = SaveLoadSystem::Instance();
    if (!s) return {false, "no save system in the persistent scene"};
    if (s->pendingSave())
        return {false, s->notSavedWhy().empty() ? "the last change is still waiting to be written" : s->notSavedWhy()};
    return {true, ""};
}

}  // namespace skycrowd::app
