/*
 * Checks how queued pointer events become per-frame state and calls to listeners. Tests queue
 * downs, moves and ups, and a world step delivers them: the static Pointer state changes, and a
 * press goes either to the UI router or to the screen listeners. Nothing is visible before the
 * step, so each test queues first, steps, then reads. The router's answer to the down settles
 * where the rest of that press goes, and one finger at a time drives the state.
 */
#include "engine/input/PointerSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Pointer.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Holds a copy of the event, because the handler only gets a reference to it.
struct Got {
    PointerPhase phase;
    PointerEvent event;
};

// Keeps every call in one list, so tests can check the order across the three kinds of event as
// well as their contents.
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
  public:
    const char* TypeName() const override { return "Recorder"; }
    void OnPointerDown(const PointerEvent& e) override { got.push_back({PointerPhase::Down, e}); }
    void OnPointerUp(const PointerEvent& e) override { got.push_back({PointerPhase::Up, e}); }
    void OnDrag(const PointerEvent& e) override { got.push_back({PointerPhase::Drag, e}); }
    std::vector<Got> got;
};

// Handles downs and nothing else. Listeners are added as Component pointers, so the system has to
// find out which handler interfaces each one has.
class DownOnly : public Component, public IPointerDownHandler {
  public:
    const char* TypeName() const override { return "DownOnly"; }
    void OnPointerDown(const PointerEvent&) override { ++downs; }
    int downs = 0;
};

class PointerSystemTest : public ::testing::Test {
  protected:
    World world;
    // Must stay declared after world, since members are initialised in declaration order and this
    // one is made from it.
    PointerSystem& pointer = PointerSystem::Of(world);
    Recorder* listener = nullptr;

    // Every fixture test starts with this recorder listening, so its list also shows events that
    // should not have reached the screen.
    void SetUp() override {
        listener = world.CreateObject("screen")->AddComponent<Recorder>();
        pointer.AddScreenListener(listener);
    }
    void Step() { world.Step(1.0f / 60.0f); }
};

TEST_F(PointerSystemTest, OfReturnsTheSameSystemAndRunsInTheInputPhase) {
    EXPECT_EQ(&PointerSystem::Of(world), &pointer);
    pointer.QueueDown({10, 20});
    EXPECT_FALSE(Pointer::Held());  // queued, not yet delivered
    Step();
    EXPECT_TRUE(Pointer::Held());
    EXPECT_EQ(pointer.queuedCount(), 0u);
}

TEST_F(PointerSystemTest, FlagsFollowThePressFrameByFrame) {
    enum Ev { None, Down, Move, Up, DownUp };
    // What to queue before a step, and the three flags expected after it.
    struct Frame {
        Ev ev;
        Vec2 at;
        bool down, held, up;
    };
    // Down and up are true for one frame each, while held lasts from the down until the up. A
    // press that starts and ends within one frame sets down and up together and is never seen as
    // held, so code that polls only held would miss it.
    const Frame frames[] = {
        {None, {0, 0}, false, false, false},   {Down, {100, 200}, true, true, false},
        {None, {0, 0}, false, true, false},    {Move, {120, 210}, false, true, false},
        {Up, {130, 215}, false, false, true},  {None, {0, 0}, false, false, false},
        {DownUp, {50, 60}, true, false, true}, {None, {0, 0}, false, false, false},
    };
    Vec2 expectedPosition(0.0f);
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        const Frame& f = frames[i];
        switch (f.ev) {
            case None:
                break;
            case Down:
                pointer.QueueDown(f.at);
                break;
            case Move:
                pointer.QueueMove(f.at);
                break;
            case Up:
                pointer.QueueUp(f.at);
                break;
            case DownUp:
                pointer.QueueDown(f.at);
                pointer.QueueUp(f.at);
                break;
        }
        // The position stays at the last event's point through frames without input, and after the
        // release.
        if (f.ev != None) expectedPosition = f.at;
        Step();
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Pointer::GetDown(), f.down);
        EXPECT_EQ(Pointer::Held(), f.held);
        EXPECT_EQ(Pointer::GetUp(), f.up);
        EXPECT_EQ(Pointer::position(), expectedPosition);
    }
}

// Moves in the same frame are not merged: {115, 120} and {130, 100} give two drags. The x deltas
// 10 + 5 + 15 + 10 make 40, which is 140 - 100, and the y deltas 20 + 0 - 20 + 0 make 0.
TEST_F(PointerSystemTest, DragDeltasAddUpToTheMovementOfThePress) {
    pointer.QueueDown({100, 100});
    Step();
    pointer.QueueMove({110, 120});
    Step();
    pointer.QueueMove({115, 120});
    pointer.QueueMove({115, 120});  // no movement: no drag
    pointer.QueueMove({130, 100});
    Step();
    pointer.QueueUp({140, 100});  // released elsewhere: the last stretch is a drag too
    Step();

    // The final stretch is sent as a drag before the up, so the up itself has no delta.
    const std::vector<std::pair<PointerPhase, Vec2>> expected = {
        {PointerPhase::Down, {0, 0}},    {PointerPhase::Drag, {10, 20}}, {PointerPhase::Drag, {5, 0}},
        {PointerPhase::Drag, {15, -20}}, {PointerPhase::Drag, {10, 0}},  {PointerPhase::Up, {0, 0}},
    };
    ASSERT_EQ(listener->got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener->got[i].phase, expected[i].first);
        EXPECT_EQ(listener->got[i].event.delta, expected[i].second);
    }
    EXPECT_EQ(listener->got.back().event.position, Vec2(140, 100));
}

// Without a press a move only updates the position; a drag needs a down before it.
TEST_F(PointerSystemTest, HoveringMouseMovesThePositionWithoutDrags) {
    pointer.QueueMove({30, 40});
    Step();
    EXPECT_EQ(Pointer::position(), Vec2(30, 40));
    EXPECT_FALSE(Pointer::Held());
    EXPECT_TRUE(listener->got.empty());
}

TEST_F(PointerSystemTest, UiRouterTakesWholePressesOrPassesThemOn) {
    std::vector<PointerPhase> routed;
    bool take = true;
    // Captures take by reference, so changing it later changes the answer without setting the
    // router again.
    pointer.SetUiRouter([&](const PointerEvent&, PointerPhase phase) {
        routed.push_back(phase);
        return take;
    });

    // Taken by the UI: its drag and up follow the down to the UI; the pointer state still changes.
    pointer.QueueDown({10, 10});
    pointer.QueueMove({20, 10});
    Step();
    EXPECT_TRUE(Pointer::GetDown());
    pointer.QueueUp({20, 10});
    Step();
    EXPECT_TRUE(Pointer::GetUp());
    // The move reaches the router as a drag, and the screen listener hears nothing of the press.
    EXPECT_EQ(routed, (std::vector{PointerPhase::Down, PointerPhase::Drag, PointerPhase::Up}));
    EXPECT_TRUE(listener->got.empty());

    // Refused by the UI: the screen gets the press; the router is asked about the down only.
    routed.clear();
    take = false;
    pointer.QueueDown({10, 10});
    pointer.QueueMove({20, 10});
    pointer.QueueUp({20, 10});
    Step();
    // Once the down is refused, the router is not asked about the drag or the up.
    EXPECT_EQ(routed, std::vector{PointerPhase::Down});
    ASSERT_EQ(listener->got.size(), 3u);
    EXPECT_EQ(listener->got[0].phase, PointerPhase::Down);
    EXPECT_EQ(listener->got[1].phase, PointerPhase::Drag);
    EXPECT_EQ(listener->got[2].phase, PointerPhase::Up);

    // No router at all: straight to the screen.
    pointer.SetUiRouter(nullptr);
    pointer.QueueDown({1, 1});
    Step();
    // Three calls from the refused press plus this down; the press the UI took added none.
    EXPECT_EQ(listener->got.size(), 4u);
}

TEST_F(PointerSystemTest, OnlyTheFirstFingerDownIsThePrimaryPointer) {
    // The second number is the pointer id. Finger 3 goes down first, so finger 7's events in the
    // same frame count for nothing.
    pointer.QueueDown({100, 100}, 3);
    pointer.QueueDown({300, 300}, 7);
    pointer.QueueMove({310, 300}, 7);
    pointer.QueueMove({105, 100}, 3);
    Step();
    EXPECT_EQ(pointer.primaryId(), 3);
    EXPECT_EQ(Pointer::position(), Vec2(105, 100));

    // Lifting a finger that is not the primary must not end the press.
    pointer.QueueUp({310, 300}, 7);
    Step();
    EXPECT_TRUE(Pointer::Held());
    EXPECT_FALSE(Pointer::GetUp());

    // Finger 7 is still down when the primary lifts; it does not take over.
    pointer.QueueDown({320, 300}, 7);
    pointer.QueueUp({105, 100}, 3);
    // Queued after the primary's up, so a takeover would show here: the position would read 330
    // instead of 105.
    pointer.QueueMove({330, 300}, 7);
    Step();
    EXPECT_FALSE(Pointer::Held());
    EXPECT_TRUE(Pointer::GetUp());
    EXPECT_EQ(Pointer::position(), Vec2(105, 100));

    // The next finger to go down does.
    pointer.QueueDown({50, 50}, 9);
    Step();
    EXPECT_EQ(pointer.primaryId(), 9);

    ASSERT_EQ(listener->got.size(), 4u);  // down, drag, up of finger 3, then down of finger 9
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listener->got[i].event.pointerId, 3);
    EXPECT_EQ(listener->got[3].event.pointerId, 9);
}

TEST_F(PointerSystemTest, ListenersThatAreGoneOrOffGetNothing) {
    GameObject* other = world.CreateObject("other");
    auto* disabled = other->AddComponent<DownOnly>();
    auto* destroyed = other->AddComponent<DownOnly>();
    auto* removed = other->AddComponent<DownOnly>();
    auto* live = other->AddComponent<DownOnly>();
    // The live listener is listed twice on purpose, to show that a second add has no effect.
    for (Component* c : std::vector<Component*>{disabled, destroyed, removed, live, live})
        pointer.AddScreenListener(c);
    // The disabled listener stays registered and is skipped at delivery, while the removed one is
    // taken off the list.
    disabled->SetEnabled(false);
    pointer.RemoveScreenListener(removed);
    world.Destroy(destroyed);
    Step();  // the destroyed listener goes away at the end of this frame

    pointer.QueueDown({1, 1});
    Step();
    EXPECT_EQ(disabled->downs, 0);
    EXPECT_EQ(removed->downs, 0);
    EXPECT_EQ(live->downs, 1);  // added twice, called once
    // An inactive object's listener is skipped too.
    pointer.QueueUp({1, 1});
    // The up before it ends the first press, so this down starts a new one that an active listener
    // would hear.
    pointer.QueueDown({1, 1});
    other->SetActive(false);
    Step();
    EXPECT_EQ(live->downs, 1);
    // Down, up and down again: the recorder sits on another object and still gets everything.
    EXPECT_EQ(listener->got.size(), 3u);
}

// Queues an up from inside its own down handler, while the system is still delivering.
class Requeuer : public Component, public IPointerDownHandler {
  public:
    const char* TypeName() const override { return "Requeuer"; }
    void OnPointerDown(const PointerEvent& e) override {
        ++downs;
        PointerSystem::Of(world()).QueueUp(e.position);
    }
    int downs = 0;
};

TEST_F(PointerSystemTest, EventsQueuedDuringDeliveryWaitForTheNextFrame) {
    auto* requeuer = world.CreateObject("requeuer")->AddComponent<Requeuer>();
    pointer.AddScreenListener(requeuer);
    pointer.QueueDown({5, 5});
    Step();
    EXPECT_EQ(requeuer->downs, 1);
    // Had the up been delivered in the same step, the press would already be over and the queue
    // empty.
    EXPECT_TRUE(Pointer::Held());
    EXPECT_EQ(pointer.queuedCount(), 1u);
    Step();
    EXPECT_TRUE(Pointer::GetUp());
}

// A plain test without the fixture, which would create a pointer system; the static calls must
// fall back to false and zero.
TEST(PointerFacadeTest, ReadsNothingWithoutAPointerSystem) {
    World world;
    EXPECT_FALSE(Pointer::GetDown());
    EXPECT_FALSE(Pointer::Held());
    EXPECT_FALSE(Pointer::GetUp());
    EXPECT_EQ(Pointer::position(), Vec2(0.0f));
}

// The press belongs to world a and is kept while b is current, so switching back shows it again.
TEST(PointerFacadeTest, ReadsTheCurrentWorld) {
    World a;
    PointerSystem::Of(a).QueueDown({1, 2});
    a.Step(0.1f);
    World b;
    PointerSystem::Of(b);
    b.Step(0.1f);
    EXPECT_FALSE(Pointer::Held());
    a.MakeCurrent();
    EXPECT_TRUE(Pointer::Held());
}

}  // namespace
}  // namespace engine
