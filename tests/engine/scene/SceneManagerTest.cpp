// Scene loads and unloads through a loader that builds objects in code.
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/engine/scene/Probe.h"

namespace {

using engine::AsyncOperation;
using engine::GameObject;
using engine::Ref;
using engine::Scene;
using enginetest::Probe;
using Lines = std::vector<std::string>;

// Drives scene loading, unloading and the choice of the active scene without reading scene files:
// SetUp installs a loader that builds a root and a child with one Probe each, named after the
// scene. A valid asynchronous request returns an AsyncOperation at once and is carried out in a
// later Step, while LoadSceneNow returns the finished scene. Loader calls collect in loads, logged
// errors in errors and lifecycle calls in the fixture's journal, so a test can tell a load that
// never reached the loader from one that failed in it.
class SceneManagerTest : public ::testing::Test, public enginetest::WorldFixture {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // Only errors are kept, as copies, since the message arrives as a string_view. The sink
        // captures this, so TearDown has to remove it before the fixture is destroyed.
        errorsSink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view m) {
            if (level == engine::LogLevel::Error) errors.emplace_back(m);
        });
        // The position in the list is the build index: 0 persistent, 1 level1, 2 broken; 3 is
        // already outside.
        world.scenes().SetBuildList({"scenes/persistent.json", "scenes/level1.json", "scenes/broken.json"});
        world.scenes().SetLoader([this](Scene& scene, const std::string& path, std::string& error) {
            loads.push_back(path);
            const std::string name = scene.name();
            GameObject* root = world.CreateObject(name + ".Root", &scene);
            GameObject* child = world.CreateChild(name + ".Child", root->transform());
            Attach(root, name + ".r");
            Attach(child, name + ".c");
            // Fails after the objects have been built, so the manager is left with a half-loaded
            // scene to clear away.
            if (path == "scenes/broken.json") {
                error = path + ": object 'Root', field 'speed': expected a number";
                return false;
            }
            return true;
        });
    }
    void TearDown() override {
        engine::Log::RemoveSink(errorsSink);
        engine::Log::SetStderr(true);
    }
    Lines loads;
    Lines errors;
    int errorsSink = 0;
};

TEST_F(SceneManagerTest, AsyncLoadCompletesOnALaterFrameNeverInsideTheCall) {
    AsyncOperation op = world.scenes().LoadSceneAsync(1);
    EXPECT_FALSE(op.isDone());
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(world.scenes().sceneCount(), 0);
    EXPECT_TRUE(journal.Take().empty());
    Step();
    ASSERT_TRUE(op.isDone());
    EXPECT_FALSE(op.failed());
    ASSERT_NE(op.scene(), nullptr);
    EXPECT_EQ(op.scene()->name(), "level1");
    EXPECT_EQ(op.scene()->buildIndex(), 1);
    EXPECT_EQ(op.scene()->objectCount(), 2u);
    EXPECT_EQ(world.scenes().GetActiveScene(), op.scene()) << "the first loaded scene becomes active";
    // The loaded objects wake together and get their first frame in the frame of the load.
    EXPECT_EQ(journal.Take(), (Lines{"level1.r.Awake", "level1.r.OnEnable", "level1.c.Awake", "level1.c.OnEnable",
                                     "level1.r.Start", "level1.c.Start", "level1.r.Update", "level1.c.Update",
                                     "level1.r.LateUpdate", "level1.c.LateUpdate"}));
}

TEST_F(SceneManagerTest, LoadAskedForDuringAFrameCompletesInTheNextOne) {
    Probe* asker = Attach(Make("Asker"), "asker");
    AsyncOperation op;
    asker->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        op = world.scenes().LoadSceneAsync("scenes/level1.json");
    };
    Step();
    // Loads are served ahead of the start phase, which this frame had passed before Update ran, so
    // the request waits for the next one. In the test above the request came between frames and
    // the very next Step served it.
    EXPECT_FALSE(op.isDone());
    EXPECT_TRUE(loads.empty());
    Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_EQ(op.scene()->buildIndex(), 1) << "a path in the build list has its build index";
}

TEST_F(SceneManagerTest, UnloadDestroysTheScenesObjects) {
    Scene* persistent = world.scenes().LoadSceneNow(0);
    ASSERT_NE(persistent, nullptr);
    AsyncOperation load = world.scenes().LoadSceneAsync(1);
    Step();
    Scene* level = load.scene();
    ASSERT_EQ(world.scenes().sceneCount(), 2);
    Ref<GameObject> root = level->rootObjects()[0];
    journal.logUpdates = false;
    journal.Take();
    AsyncOperation unload = world.scenes().UnloadSceneAsync(level);
    EXPECT_FALSE(unload.isDone());
    EXPECT_TRUE(root) << "an unload is asynchronous too";
    Step();
    EXPECT_TRUE(unload.isDone());
    EXPECT_FALSE(unload.failed());
    EXPECT_FALSE(root);
    EXPECT_EQ(world.scenes().sceneCount(), 1);
    EXPECT_EQ(world.scenes().GetSceneByBuildIndex(1), nullptr);
    // Both probes are disabled before either is destroyed, parent ahead of child each time.
    EXPECT_EQ(journal.Take(), (Lines{"level1.r.OnDisable", "level1.c.OnDisable", "level1.r.OnDestroy",
                                     "level1.c.OnDestroy"}));
    // Unloading it again fails cleanly.
    AsyncOperation again = world.scenes().UnloadSceneAsync(1);
    EXPECT_TRUE(again.isDone());
    EXPECT_TRUE(again.failed());
}

TEST_F(SceneManagerTest, ActiveSceneHoldsNewObjectsAndMovesOnWhenUnloaded) {
    Scene* persistent = world.scenes().LoadSceneNow(0);
    Scene* level = world.scenes().LoadSceneNow(1);
    ASSERT_TRUE(persistent && level);
    EXPECT_EQ(world.scenes().GetActiveScene(), persistent);
    EXPECT_TRUE(world.scenes().SetActiveScene(level));
    EXPECT_EQ(world.CreateObject("Spawned")->scene(), level);
    // Built by hand and never given to the manager, so it belongs to the same world but does not
    // count as loaded.
    Scene stray(world, "stray", "", -1);
    EXPECT_FALSE(world.scenes().SetActiveScene(&stray)) << "only a loaded scene can be active";
    EXPECT_EQ(world.scenes().GetActiveScene(), level);
    world.scenes().UnloadSceneAsync(level);
    Step();
    EXPECT_EQ(world.scenes().GetActiveScene(), persistent);
    EXPECT_EQ(world.scenes().GetSceneAt(0), persistent);
    EXPECT_EQ(world.scenes().GetSceneAt(1), nullptr);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadObjectsSurviveTheUnload) {
    AsyncOperation load = world.scenes().LoadSceneAsync(1);
    Step();
    Scene* level = load.scene();
    GameObject* root = level->rootObjects()[0];
    GameObject* child = root->transform().GetChild(0) ? &root->transform().GetChild(0)->gameObject() : nullptr;
    ASSERT_NE(child, nullptr);
    Ref<GameObject> rootRef = root, childRef = child;
    world.DontDestroyOnLoad(child);  // keeps the whole tree it is in
    EXPECT_EQ(root->scene(), &world.scenes().keepAliveScene());
    // The root moved along with the child, so the level is empty when it is unloaded.
    EXPECT_EQ(level->objectCount(), 0u);
    world.scenes().UnloadSceneAsync(level);
    Step();
    EXPECT_TRUE(rootRef);
    EXPECT_TRUE(childRef);
    // The Step of the unload has logged updates too; muting, emptying and later switching the log
    // back on leaves the lines of exactly one frame.
    journal.logUpdates = false;
    journal.Take();
    Step();
    journal.logUpdates = true;
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"level1.r.Update", "level1.c.Update", "level1.r.LateUpdate",
                                     "level1.c.LateUpdate"}));
    // Found like any other object.
    GameObject* found = nullptr;
    world.ForEachObject([&](GameObject& go) {
        if (go.name() == "level1.Child") found = &go;
    });
    EXPECT_EQ(found, child);
}

TEST_F(SceneManagerTest, MissingOrBrokenScenesFailCleanly) {
    struct Case {
        const char* what;
        // Kept as functions so that the request is made inside the loop, after the lists are
        // cleared and the live objects counted.
        std::function<AsyncOperation()> load;
        bool loaderRuns;
    };
    const Case cases[] = {
        {"build index past the end", [&] { return world.scenes().LoadSceneAsync(3); }, false},
        {"negative build index", [&] { return world.scenes().LoadSceneAsync(-1); }, false},
        {"loader reports an error", [&] { return world.scenes().LoadSceneAsync(2); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        loads.clear();
        errors.clear();
        // Taken anew for each case. For the broken scene the count rises while the loader builds
        // its two objects with their probes, and it must be back at this value after the failure.
        const std::size_t live = engine::Object::LiveCount();
        AsyncOperation op = k.load();
        Step(2);
        EXPECT_TRUE(op.isDone());
        EXPECT_TRUE(op.failed());
        EXPECT_EQ(op.scene(), nullptr);
        EXPECT_FALSE(op.error().empty());
        EXPECT_EQ(errors.size(), 1u) << "one error in the log";
        EXPECT_EQ(loads.size(), k.loaderRuns ? 1u : 0u);
        EXPECT_EQ(world.scenes().sceneCount(), 0);
        EXPECT_EQ(world.scenes().GetActiveScene(), nullptr);
        EXPECT_EQ(engine::Object::LiveCount(), live) << "whatever a broken load built is gone";
        EXPECT_TRUE(journal.Take().empty()) << "nothing of a broken scene wakes";
    }
    std::string error;
    EXPECT_EQ(world.scenes().LoadSceneNow(2, &error), nullptr);
    EXPECT_NE(error.find("field 'speed'"), std::string::npos) << error;
    EXPECT_EQ(world.scenes().LoadSceneNow(7, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(SceneManagerTest, RoutineAwaitsALoad) {
    Probe* p = Attach(Make("Waiter"), "w");
    Lines seen;
    // A static function with pointer parameters, not a capturing lambda: a coroutine copies its
    // parameters into its frame, while captures stay in the lambda object, which may be gone when
    // the routine resumes.
    struct Run {
        static engine::Routine Go(engine::World* w, Lines* out) {
            AsyncOperation op = w->scenes().LoadSceneAsync(1);
            out->push_back("asked " + std::to_string(w->frameCount()));
            co_await op;
            out->push_back("loaded " + std::to_string(w->frameCount()) + " " + op.scene()->name());
        }
    };
    p->StartRoutine(Run::Go(&world, &seen));
    Step(3);
    // The first entry is written while frameCount() is still 0, the second once the load is
    // finished and it reads 1. The remaining frames add no line, so the routine resumes from the
    // load only once.
    EXPECT_EQ(seen, (Lines{"asked 0", "loaded 1 level1"}));
}

}  // namespace
