/*
 * Checks the game's small helpers: timed routines, centre and colour functions, easing curves, the
 * object pool and the two kinds of event list. Routine tests share a fixture whose world starts at
 * frame 0 and advances by sixtieths of a second, so durations can be checked as frame numbers. The
 * event tests raise lists whose handlers throw, are empty or remove entries, and count what still
 * ran. The EventManager lists are static and outlive a test, so handlers added there must be
 * removed again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "game/EasingsHelper.h"
#include "game/EventManager.h"
#include "game/Extensions.h"
#include "game/Pool.h"
#include "game/RoutineTemplate.h"
#include "game/SafeAction.h"

namespace skycrowd {
namespace {

// Has no behaviour; it only gives the routines a component to run on.
class Host : public engine::Component {
public:
    ENGINE_COMPONENT(Host)
};

// Offers the color and SetColor pair that ChangeAlpha works through. The three colour channels
// differ, so a swapped or lost one shows in the test.
struct Graphic : engine::Component {
    ENGINE_COMPONENT(Graphic)
    engine::Color c{0.2f, 0.4f, 0.6f, 1.0f};
    engine::Color color() const { return c; }
    void SetColor(engine::Color v) { c = v; }
};

// Members are initialised in the order declared, and each needs the one before: the object comes
// from the world and the host from the object. Reordering them would use an uninitialised member.
struct HelpersTest : ::testing::Test {
    engine::World world;
    engine::GameObject* go = world.CreateObject("host");
    Host* host = go->AddComponent<Host>();
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60.0f);
    }
};

TEST_F(HelpersTest, LerpRoutineStartsAtFromAndEndsExactlyAtToWithOnEndInThatFrame) {
    std::vector<std::pair<std::uint64_t, float>> values;
    std::uint64_t endFrame = 0;
    RoutineTemplate::LerpRoutine(
        host, 0.5f, 1.0f, 0.0f, [&](float v) { values.emplace_back(world.frameCount(), v); },
        [&] { endFrame = world.frameCount(); });
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].second, 1.0f);  // in the starting frame
    // Half a second is 30 frames, so 40 carry the routine past its end and would also reveal calls
    // made after it.
    Step(40);
    ASSERT_GT(values.size(), 20u);
    // Strictly falling values rule out a repeated frame as well as a step back on the way from 1
    // to 0.
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i].second, values[i - 1].second);
    EXPECT_EQ(values.back().second, 0.0f);
    EXPECT_EQ(endFrame, values.back().first);
    // One frame of tolerance, because summed float steps of 1/60 may reach 0.5 slightly early or
    // late.
    EXPECT_NEAR(double(endFrame), 30.0, 1.0);
}

TEST_F(HelpersTest, PingPongEndsAtTheStartValueThenCallsOnEnd) {
    auto settings = std::make_shared<RoutineTemplate::Settings>();
    settings->pingPong = true;
    std::vector<float> values;
    bool ended = false;
    RoutineTemplate::LerpRoutine(
        host, 0.25f, 0.0f, 10.0f, [&](float v) {
            // Fails if a value still arrives after onEnd, which has to be the last call.
            EXPECT_FALSE(ended);
            values.push_back(v);
        },
        [&] { ended = true; }, settings);
    Step(60);
    ASSERT_TRUE(ended);
    EXPECT_EQ(values.back(), 0.0f);
    // The last value is 0 again, so only the peak proves that the routine went up to 10 before
    // turning back.
    EXPECT_NEAR(*std::max_element(values.begin(), values.end()), 10.0f, 1e-4f);
}

// No frame is stepped, so both callbacks have to run inside the LerpRoutine call itself.
TEST_F(HelpersTest, ZeroTimeCallsTheEndValueAndOnEndInTheFirstFrame) {
    float last = -1;
    bool ended = false;
    RoutineTemplate::LerpRoutine(host, 0.0f, 3.0f, 8.0f, [&](float v) { last = v; }, [&] { ended = true; });
    EXPECT_EQ(last, 8.0f);
    EXPECT_TRUE(ended);
}

TEST_F(HelpersTest, ChangeAlphaKeepsTheColourItHadAtTheCall) {
    auto* g = go->AddComponent<Graphic>();
    RoutineTemplate::ChangeAlpha(host, 0.2f, g, 0.0f);
    // A fade of 0.2 s takes 12 frames; 20 leave a margin.
    Step(20);
    EXPECT_FLOAT_EQ(g->c.r, 0.2f);
    EXPECT_FLOAT_EQ(g->c.g, 0.4f);
    EXPECT_FLOAT_EQ(g->c.b, 0.6f);
    EXPECT_FLOAT_EQ(g->c.a, 0.0f);
}

TEST_F(HelpersTest, DoAfterNextFrameAndWaitAndDo) {
    std::uint64_t after = 0, waited = 0;
    RoutineTemplate::DoAfterNextFrameRoutine(host, [&] { after = world.frameCount(); });
    RoutineTemplate::WaitAndDoRoutine(host, 0.5f, [&] { waited = world.frameCount(); });
    // Frames count from 0 here: the next-frame action runs in frame 1, and 0.5 s at 60 per second
    // ends in frame 30.
    Step(40);
    EXPECT_EQ(after, 1u);
    EXPECT_EQ(waited, 30u);
}

TEST_F(HelpersTest, CenterIsTheMiddleOfTheBoxNotTheMean) {
    std::vector<engine::GameObject*> objs;
    // The box from -2 to 6 has its middle at 2, while the mean of the three would be about 1.33.
    for (float x : {-2.0f, 0.0f, 6.0f}) {
        engine::GameObject* o = world.CreateObject("p");
        o->transform().SetPosition({x, 1, 3});
        objs.push_back(o);
    }
    EXPECT_FLOAT_EQ(Extentions::FindCenterOfTransforms(objs).x, 2.0f);
    engine::Log::SetStderr(false);
    EXPECT_THROW(Extentions::FindCenterOfTransforms(std::vector<engine::GameObject*>{}), EmptyCenterError);
    // The null entry is skipped. The two outer points remain, so the middle is still 2.
    std::vector<engine::Ref<engine::GameObject>> withGaps{objs[0], nullptr, objs[2]};
    EXPECT_FLOAT_EQ(Extentions::FindCenterOfTransforms(withGaps).x, 2.0f);
    engine::Log::SetStderr(true);
    EXPECT_EQ(Extensions::WithAlpha({1, 0.5f, 0.25f, 1}, 0.3f), engine::Color(1, 0.5f, 0.25f, 0.3f));
}

TEST(EasingsHelperTest, Values) {
    EXPECT_FLOAT_EQ(EasingsHelper::EaseValue(0.3f, EaseType::easeNone), 0.3f);
    EXPECT_NEAR(EasingsHelper::EaseValue(0.5f, EaseType::easeInOutSine), 0.5f, 1e-6f);
    EXPECT_NEAR(EasingsHelper::EaseValue(1.0f, EaseType::easeOutBounce), 1.0f, 1e-5f);
    // Falls in the first arc of the bounce, 7.5625 × t²: 0.3025 for t = 0.2.
    EXPECT_NEAR(EasingsHelper::EaseValue(0.2f, EaseType::easeOutBounce), 7.5625f * 0.04f, 1e-5f);
    // No special case at 0: 2^0 * sin(-0.75 * 2pi/3) + 1.
    EXPECT_NEAR(EasingsHelper::EaseValue(0.0f, EaseType::easeOutElastic), 1.0f - std::sin(0.5f * 3.14159265f), 1e-5f);
    // A value outside the enum falls back to the linear result.
    EXPECT_FLOAT_EQ(EasingsHelper::EaseValue(0.7f, EaseType(42)), 0.7f);
}

TEST(PoolTest, LastInFirstOutAndCallbacks) {
    int created = 0, inits = 0, resets = 0;
    // The factory returns 10, 20 and so on, so a value tells which object came out. The first
    // Create gives 10 and two stores give a size of 2, so the 4 does not fill the pool in advance.
    Pool<int> pool(4, [&] { return ++created * 10; }, [&](int&) { ++resets; }, [&](int&) { ++inits; });
    int a = pool.Create(), b = pool.Create();
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    pool.Store(a);
    pool.Store(b);
    EXPECT_EQ(pool.GetSize(), 2);
    EXPECT_EQ(pool.Create(), 20);
    // Three Create calls but two inits: the reused 20 is not initialised again. The two resets
    // match the two Store calls.
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(resets, 2);
}

// Warnings written while a block runs.
struct WarningLog {
    // Declared before sink because the sink's lambda writes into it.
    std::vector<std::string> lines;
    // The lambda holds this, so the sink has to be removed in the destructor, and the object must
    // stay where it was built.
    int sink = engine::Log::AddSink([this](engine::LogLevel l, std::string_view m) {
        if (l == engine::LogLevel::Warning) lines.emplace_back(m);
    });
    WarningLog() { engine::Log::SetStderr(false); }
    ~WarningLog() {
        engine::Log::RemoveSink(sink);
        engine::Log::SetStderr(true);
    }
};

TEST(SafeActionTest, FailingAndEmptyEntriesAreRemovedAndTheRestStillRun) {
    WarningLog log;
    SafeAction<> act;
    int calls = 0;
    act += {{&calls, nullptr}, [&] { ++calls; }};
    act += [] { throw std::runtime_error("boom"); };
    act += nullptr;
    act.Add({{&calls, &calls}, [&] { ++calls; }});
    act.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(act.size(), 2u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"boom", "Obj is null"}));  // without arguments: logged

    SafeAction<int> withArg;
    int sum = 0;
    withArg += {{&sum, nullptr}, [&](int v) { sum += v; }};
    // Throws an int, so catching std::exception alone would not be enough.
    withArg += [](int) { throw 1; };
    withArg += nullptr;
    withArg.Invoke(3);
    // Only the summing entry is left for this second call, giving 3 + 4 = 7.
    withArg.Invoke(4);
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(withArg.size(), 1u);
    EXPECT_EQ(log.lines.size(), 2u);  // with an argument: silent
}

// Global because plain functions cannot capture. The handlers add 1, 100 and 10, so the total
// shows which ones ran and how often.
int g_free = 0;
void FreeHandler() {
    ++g_free;
}
void OtherFreeHandler() {
    g_free += 100;
}
int g_freeSum = 0;
void FreeIntHandler(int v) {
    g_freeSum += v;
}

struct Listener {
    int calls = 0, sum = 0;
    void OnEvent() { ++calls; }
    void OnValue(int v) { sum += v; }
};

// Every kind of entry that += takes comes out again with -=; only the first equal entry goes.
TEST(SafeActionTest, EveryKindOfEntryCanBeRemoved) {
    Listener a, b;
    int keyed = 0;
    SafeAction<> act;
    act += FreeHandler;
    act += OtherFreeHandler;
    act += [] { g_free += 10; };  // a lambda without captures is a free function
    act += SafeAction<>::Bind(&a, &Listener::OnEvent);
    act += SafeAction<>::Bind(&b, &Listener::OnEvent);
    act += {{&keyed, nullptr}, [&] { ++keyed; }};
    act += FreeHandler;  // a second copy
    g_free = 0;
    act.Invoke();
    EXPECT_EQ(g_free, 1 + 100 + 10 + 1);
    EXPECT_EQ(a.calls + b.calls + keyed, 3);

    act -= FreeHandler;                                 // the first copy only
    act -= SafeAction<>::Bind(&a, &Listener::OnEvent);  // a's entry, not b's
    act -= engine::HandlerKey{&keyed, nullptr};
    act -= engine::HandlerKey{&keyed, &keyed};  // an unknown key removes nothing
    g_free = 0;
    act.Invoke();
    // The single 1 is the second copy of FreeHandler; the first was removed above.
    EXPECT_EQ(g_free, 1 + 100 + 10);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(keyed, 1);
    // Seven entries were added and three removed; the unknown key took nothing.
    EXPECT_EQ(act.size(), 4u);  // OtherFreeHandler, the capture-less lambda, b, FreeHandler

    SafeAction<int> withArg;
    withArg += FreeIntHandler;
    withArg += SafeAction<int>::Bind(&a, &Listener::OnValue);
    // Shares the object a with the bound method but has its own key. The sum 2 + 20 shows that
    // neither entry replaced the other.
    withArg += {{&a, nullptr}, [&](int v) { a.sum += 10 * v; }};
    g_freeSum = 0;
    withArg.Invoke(2);
    EXPECT_EQ(g_freeSum, 2);
    EXPECT_EQ(a.sum, 2 + 20);
    withArg -= FreeIntHandler;
    withArg -= SafeAction<int>::Bind(&a, &Listener::OnValue);
    withArg -= engine::HandlerKey{&a, nullptr};
    withArg.Invoke(5);
    EXPECT_EQ(g_freeSum, 2);
    EXPECT_EQ(a.sum, 22);
    EXPECT_EQ(withArg.size(), 0u);
}

// An entry that removes another one (or itself) while the list runs: the removed one is not called.
TEST(SafeActionTest, AnEntryRemovedDuringInvokeIsNotCalled) {
    SafeAction<> act;
    std::vector<std::string> order;
    act += {{&order, nullptr}, [&] {
                order.push_back("first");
                // Removes the second entry, which has not run yet, and then its own. The lambda
                // uses nothing it captured after that, since its entry is gone.
                act -= engine::HandlerKey{&order, &order};
                act -= engine::HandlerKey{&order, nullptr};
            }};
    // Same first pointer as the entry above; the second part of the key is what tells them apart.
    act += {{&order, &order}, [&] { order.push_back("second"); }};
    act += {{&act, nullptr}, [&] { order.push_back("third"); }};
    act.Invoke();
    act.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "third"}));
}

// Unsubscribes from inside its own handler, using the same object and method pair it was added
// with.
struct SelfRemover {
    int calls = 0;
    void Hide() {
        ++calls;
        EventManager::OnFirstPlanerEndedFly.Remove(this, &SelfRemover::Hide);
    }
};

TEST(EventManagerTest, HandlerRemovingItselfLetsTheOthersOfThatRaiseRun) {
    SelfRemover a;
    int others = 0;
    EventManager::OnFirstPlanerEndedFly.Add(&a, &SelfRemover::Hide);
    EventManager::OnFirstPlanerEndedFly.Add({&others, nullptr}, [&] { ++others; });
    EventManager::FirstPlanerEndedFly();
    // By now the first handler has removed itself, so this raise reaches the counter alone: one
    // call against two.
    EventManager::FirstPlanerEndedFly();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(others, 2);
    // The key and the lambda refer to a local variable, while the static event outlives this test.
    EventManager::OnFirstPlanerEndedFly.Remove({&others, nullptr});
    EXPECT_EQ(EventManager::HandlerCount(), 0u);
    // Every event raised with nobody listening is harmless.
    EventManager::GameStarted();
    EventManager::FlyStarted();
    EventManager::FirstPlanerChanged(nullptr);
    EventManager::BuyUnit();
    EventManager::MergedUnit();
    EventManager::StartedMergeUnit();
    EventManager::UnitFillingChanged(0.5f);
    EventManager::UnitVelovityChanged(1);
    EventManager::UnitHeightChanged(1);
    EventManager::ControlLosed();
    EventManager::FirstUnitStartedFight();
    EventManager::BossfightStarted();
    EventManager::BossTakedDamage(1);
    EventManager::BossDie();
    EventManager::FlyEnded();
    EventManager::FightStarted();
    EventManager::FightEnded();
    EventManager::Multiplie();
}

}  // namespace
}  // namespace skycrowd
