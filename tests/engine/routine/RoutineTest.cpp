// Routines on components, stepped by a world at 1/60 s.
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/engine/scene/Probe.h"

namespace {

using engine::NextFrame;
using engine::Routine;
using engine::RoutineHandle;
using engine::WaitSeconds;
using engine::WaitUntil;
using engine::WaitWhile;
using enginetest::Journal;
using enginetest::Probe;
using Lines = std::vector<std::string>;

// Appends the current frame number, so "t.0" in frame 7 becomes "t.0@7". In an expected value it
// is worked out when the check runs, which means the frame stepped last.
std::string Stamp(const std::string& what) { return what + "@" + std::to_string(engine::Time::frameCount()); }

// Writes "<label>.end" when the coroutine frame goes away, however the routine ends.
struct FrameGuard {
    Journal* journal;
    std::string label;
    // The guard is a local of the coroutine, so it is destroyed both when the body ends and when a
    // suspended frame is thrown away; either way the journal gains the ".freed" line.
    ~FrameGuard() { journal->Add(label + ".freed"); }
};

// With 2 steps, "t.0" comes at the start, "t.1" one frame later and "t.done" two frames later,
// followed by "t.freed" as the guard dies. With 0 steps it never waits. The label is taken by
// value so that the coroutine frame holds its own copy across waits.
Routine Ticker(Journal* j, std::string label, int steps) {
    FrameGuard guard{j, label};
    for (int i = 0; i < steps; ++i) {
        j->Add(Stamp(label + "." + std::to_string(i)));
        co_await NextFrame();
    }
    j->Add(Stamp(label + ".done"));
}

Routine Sleeper(Journal* j, std::string label, double seconds) {
    j->Add(Stamp(label + ".start"));
    co_await WaitSeconds(seconds);
    j->Add(Stamp(label + ".woke"));
}

class RoutineTest : public ::testing::Test, public enginetest::WorldFixture {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        sink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view m) {
            if (level == engine::LogLevel::Error) errors.emplace_back(m);
        });
        host = Attach(Make("Host"), "host");
        Step();  // past the host's first frame
        // Update lines are switched off and the start-up lines taken away, so a test begins with
        // an empty journal and without a line per frame from the host.
        journal.logUpdates = false;
        journal.Take();
    }
    void TearDown() override {
        engine::Log::RemoveSink(sink);
        engine::Log::SetStderr(true);
    }
    std::uint64_t frame() const { return world.frameCount(); }
    Probe* host = nullptr;
    Lines errors;
    int sink = 0;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutineThenOneStepPerFrame) {
    const auto f = frame();
    RoutineHandle h = host->StartRoutine(Ticker(&journal, "t", 2));
    EXPECT_TRUE(h);
    // Take returns the lines and empties the journal, so each check covers only what happened
    // since the previous one.
    EXPECT_EQ(journal.Take(), (Lines{Stamp("t.0")}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"t.1@" + std::to_string(f + 1)}));
    EXPECT_TRUE(world.routines().IsRunning(h));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"t.done@" + std::to_string(f + 2), "t.freed"}));
    EXPECT_FALSE(world.routines().IsRunning(h));
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutineThatEndsInItsFirstStepGivesAnEmptyHandle) {
    RoutineHandle h = host->StartRoutine(Ticker(&journal, "t", 0));
    EXPECT_FALSE(h);
    EXPECT_EQ(journal.Take(), (Lines{Stamp("t.done"), "t.freed"}));
}

// A frame runs Update, then the routine phase, then LateUpdate. A routine started from Update
// takes its first step at once; although that frame's routine phase is still ahead, its NextFrame
// wait ends only in the next frame's.
TEST_F(RoutineTest, NextFrameResumesInTheNextFramesRoutinePhase) {
    journal.logUpdates = true;
    host->onUpdate = [this](Probe& self) {
        self.onUpdate = nullptr;
        self.StartRoutine(Ticker(&journal, "t", 1));
    };
    const auto f = frame();
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"host.Update", "t.0@" + std::to_string(f + 1), "host.LateUpdate"}))
        << "not resumed in the routine phase of the frame that started it";
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"host.Update", "t.done@" + std::to_string(f + 2), "t.freed", "host.LateUpdate"}));
}

// At 60 frames a second, 0.1 s is 6 frames and 0.05 s is 3. Zero and negative waits still take one
// frame. Starting from Update or between frames gives the same count, because the starting frame
// itself is not counted.
TEST_F(RoutineTest, WaitSecondsCountsGameTimeInWholeFrames) {
    struct Case {
        double seconds;
        int frames;      // frames from the start to the wake-up
        bool fromUpdate;  // started inside the frame's Update rather than between frames
    };
    const Case cases[] = {
        {0.1, 6, false}, {0.1, 6, true}, {0.5, 30, false}, {1.0 / 60.0, 1, true},
        {0.05, 3, false}, {0.0, 1, true}, {0.0, 1, false}, {-1.0, 1, false}, {2.0, 120, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.seconds << " s" << (k.fromUpdate ? " from Update" : ""));
        std::uint64_t started = 0;
        if (k.fromUpdate) {
            host->onUpdate = [&](Probe& self) {
                self.onUpdate = nullptr;
                started = frame();
                self.StartRoutine(Sleeper(&journal, "s", k.seconds));
            };
            Step();
        } else {
            started = frame();
            host->StartRoutine(Sleeper(&journal, "s", k.seconds));
        }
        // Drops the "s.start" line; the loop below needs an empty journal to notice the wake-up,
        // and its cap of 1000 ends it if the routine never wakes.
        journal.Take();
        int waited = 0;
        while (journal.lines.empty() && waited < 1000) {
            Step();
            ++waited;
        }
        EXPECT_EQ(waited, k.frames);
        EXPECT_EQ(journal.Take(), (Lines{"s.woke@" + std::to_string(started + std::uint64_t(k.frames))}));
    }
}

TEST_F(RoutineTest, WaitSecondsStaysExactAfterALongRun) {
    // After 36,000 frames, a clock that adds up rounded steps could have drifted enough to wake
    // the sleeper a frame early or late; the wait must still be 6 frames.
    Step(60 * 60 * 10);  // ten minutes of play
    host->StartRoutine(Sleeper(&journal, "s", 0.1));
    const auto started = frame();
    Step(6);
    EXPECT_EQ(journal.Take(), (Lines{"s.start@" + std::to_string(started), "s.woke@" + std::to_string(started + 6)}));
}

// flag is a pointer because the condition has to see later changes, so the bool behind it must
// outlive the wait. With invert, WaitWhile gets the negated test, and both forms end at the same
// moment.
Routine UntilFlag(Journal* j, const bool* flag, bool invert) {
    if (invert) co_await WaitWhile([flag] { return !*flag; });
    else co_await WaitUntil([flag] { return *flag; });
    j->Add(Stamp("flag"));
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileResumeInTheFrameTheConditionHolds) {
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "WaitWhile" : "WaitUntil");
        bool flag = false;
        host->StartRoutine(UntilFlag(&journal, &flag, invert));
        Step(3);
        EXPECT_TRUE(journal.Take().empty());
        host->onUpdate = [&](Probe& self) {
            self.onUpdate = nullptr;
            flag = true;  // set in Update: the routine phase of this same frame sees it
        };
        Step();
        EXPECT_EQ(journal.Take(), (Lines{Stamp("flag")}));
    }
}

// The condition does not let the routine pass straight through the co_await: even when it already
// holds, the wait costs one frame.
TEST_F(RoutineTest, ConditionTrueAlreadyStillWaitsForTheNextFrame) {
    const bool yes = true;
    const auto f = frame();
    host->StartRoutine(UntilFlag(&journal, &yes, false));
    EXPECT_TRUE(journal.Take().empty());
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"flag@" + std::to_string(f + 1)}));
}

Routine Child(Journal* j, int frames) {
    j->Add(Stamp("child.begin"));
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    j->Add(Stamp("child.end"));
}
Routine Parent(Journal* j, int childFrames) {
    j->Add(Stamp("parent.begin"));
    co_await Child(j, childFrames);
    j->Add(Stamp("parent.after"));
    co_await NextFrame();
    j->Add(Stamp("parent.end"));
}
Routine GrandParent(Journal* j) {
    co_await Parent(j, 2);
    j->Add(Stamp("grandparent.after"));
}

// With 2 child frames from frame f, both bodies begin in f, f+1 is silent, the child ends in f+2
// and the parent goes on in that same step. The parent's own NextFrame then carries it to f+3.
TEST_F(RoutineTest, AwaitingAChildRunsItAtOnceAndGoesOnWhenItEnds) {
    const auto f = frame();
    auto at = [&](const char* what, std::uint64_t n) { return std::string(what) + "@" + std::to_string(f + n); };
    host->StartRoutine(Parent(&journal, 2));
    EXPECT_EQ(journal.Take(), (Lines{at("parent.begin", 0), at("child.begin", 0)}));
    Step();
    EXPECT_TRUE(journal.Take().empty());
    Step();
    EXPECT_EQ(journal.Take(), (Lines{at("child.end", 2), at("parent.after", 2)}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{at("parent.end", 3)}));
    EXPECT_EQ(world.routines().Count(), 0u);
}

// A child with no waits finishes inside the parent's co_await, so the parent runs on to its own
// NextFrame before StartRoutine returns.
TEST_F(RoutineTest, ChildThatEndsAtOnceDoesNotMakeTheParentWait) {
    host->StartRoutine(Parent(&journal, 0));
    EXPECT_EQ(journal.Take(), (Lines{Stamp("parent.begin"), Stamp("child.begin"), Stamp("child.end"),
                                     Stamp("parent.after")}));
}

// Each ending child resumes its awaiter in the same routine phase: Child to Parent in f+2, then
// Parent to GrandParent in f+3.
TEST_F(RoutineTest, NestedChildrenHandBackUpTheChainInOneFrame) {
    const auto f = frame();
    host->StartRoutine(GrandParent(&journal));
    journal.Take();
    Step(2);
    EXPECT_EQ(journal.Take(), (Lines{"child.end@" + std::to_string(f + 2), "parent.after@" + std::to_string(f + 2)}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"parent.end@" + std::to_string(f + 3), "grandparent.after@" + std::to_string(f + 3)}));
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_F(RoutineTest, StoppedChildLetsTheParentGoOnInALaterRoutinePhase) {
    const RoutineHandle parent = host->StartRoutine(Parent(&journal, 100));
    journal.Take();
    ASSERT_EQ(world.routines().Count(), 2u);
    // Handles count up, so the child started inside the parent's first step has the next one.
    const RoutineHandle child{parent.id + 1};
    ASSERT_TRUE(world.routines().IsRunning(child));
    // Stop is called from Update, ahead of the routine phase, so the parent goes on in this same
    // frame. The child is cut off, so "child.end" does not appear.
    host->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        world.routines().Stop(child);
        EXPECT_TRUE(journal.lines.empty()) << "the parent does not run inside Stop";
    };
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("parent.after")}));
}

// Takes a pointer to the handle because StartRoutine returns it only after the first step has run;
// the handle may therefore be read only after the first wait.
Routine SelfStopper(Journal* j, engine::Component* owner, const RoutineHandle* self) {
    j->Add(Stamp("a"));
    co_await NextFrame();
    owner->StopRoutine(*self);
    j->Add(Stamp("b"));  // the step goes on to its next wait
    // The stop takes effect at this wait: the coroutine suspends and is not resumed.
    co_await NextFrame();
    j->Add(Stamp("never"));
}

TEST_F(RoutineTest, RoutineCanStopItselfWhileRunning) {
    RoutineHandle h;
    h = host->StartRoutine(SelfStopper(&journal, host, &h));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a@" + std::to_string(frame() - 1), Stamp("b")}));
    EXPECT_FALSE(world.routines().IsRunning(h));
    Step(3);
    EXPECT_TRUE(journal.Take().empty());
    EXPECT_EQ(world.routines().Count(), 0u);
}

// Stopping a suspended routine frees its coroutine frame inside the call, so "a.freed" is there
// before any step. StopAllRoutines reaches only the routines of its own component: c belongs to
// the other one and goes on to "c.2".
TEST_F(RoutineTest, StopByHandleAndStopAll) {
    Probe* other = Attach(Make("Other"), "other");
    Step();
    RoutineHandle a = host->StartRoutine(Ticker(&journal, "a", 100));
    RoutineHandle b = host->StartRoutine(Ticker(&journal, "b", 100));
    RoutineHandle c = other->StartRoutine(Ticker(&journal, "c", 100));
    journal.Take();
    host->StopRoutine(a);
    EXPECT_EQ(journal.Take(), (Lines{"a.freed"}));
    host->StopRoutine(a);  // again: nothing
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("b.1"), Stamp("c.1")}));
    host->StopAllRoutines();
    EXPECT_EQ(journal.Take(), (Lines{"b.freed"}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("c.2")}));
    EXPECT_FALSE(world.routines().IsRunning(b));
    EXPECT_TRUE(world.routines().IsRunning(c));
    EXPECT_EQ(world.routines().CountOf(host), 0u);
    EXPECT_EQ(world.routines().CountOf(other), 1u);
}

TEST_F(RoutineTest, StoppingARoutineDueInTheSameFrameKeepsItFromRunning) {
    RoutineHandle second;
    struct Stopper {
        static Routine Go(Journal* j, engine::Component* owner, const RoutineHandle* victim) {
            co_await NextFrame();
            owner->StopRoutine(*victim);
            j->Add(Stamp("stopper"));
        }
    };
    host->StartRoutine(Stopper::Go(&journal, host, &second));
    // Started second, so its turn would come after the stopper's in the same phase. The stopper
    // reads this handle a frame later, when it has been filled in. "victim.freed" precedes
    // "stopper" because the frame is freed within StopRoutine.
    second = host->StartRoutine(Ticker(&journal, "victim", 5));
    journal.Take();
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"victim.freed", Stamp("stopper")}));
}

// The routine's frame is freed before the component's OnDisable and OnDestroy lines are written.
TEST_F(RoutineTest, RoutinesEndWithTheirComponentAtTheEndOfTheFrame) {
    engine::GameObject* go = Make("Doomed");
    Probe* doomed = Attach(go, "doomed");
    Step();
    journal.Take();
    doomed->StartRoutine(Ticker(&journal, "t", 100));
    journal.Take();
    host->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        world.Destroy(go);
    };
    Step();
    // Destruction waits for the end of the frame, so this frame's step still runs.
    EXPECT_EQ(journal.Take(), (Lines{Stamp("t.1"), "t.freed", "doomed.OnDisable", "doomed.OnDestroy"}));
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_F(RoutineTest, DestroyingOnlyTheComponentEndsItsRoutines) {
    Probe* extra = Attach(&host->gameObject(), "extra");
    extra->StartRoutine(Ticker(&journal, "t", 100));
    host->StartRoutine(Ticker(&journal, "h", 100));
    journal.Take();
    world.Destroy(extra);
    Step();
    // Kept in a variable because begin and end must belong to the same vector, and a second Take
    // would return another one. Only one line is looked for, as others such as "h.1" are in there
    // too.
    const Lines lines = journal.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "t.freed"), lines.end());
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("h.2")}));
}

// Turning off the parent also deactivates the child, whose routine is freed inside SetActive,
// before OnDisable and without waiting for the end of a frame.
TEST_F(RoutineTest, DeactivationEndsRoutinesForGood) {
    engine::GameObject* parent = Make("Parent");
    engine::GameObject* child = Make("Child", &parent->transform());
    Probe* p = Attach(child, "c");
    Step();
    journal.Take();
    p->StartRoutine(Ticker(&journal, "t", 100));
    journal.Take();
    parent->SetActive(false);
    EXPECT_EQ(journal.Take(), (Lines{"t.freed", "c.OnDisable"}));
    parent->SetActive(true);
    Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"c.OnEnable"})) << "no routine comes back on reactivation";
    EXPECT_EQ(world.routines().CountOf(p), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    engine::GameObject* go = Make("Off");
    Probe* p = Attach(go, "off");
    go->SetActive(false);
    journal.Take();
    RoutineHandle h = p->StartRoutine(Ticker(&journal, "t", 3));
    EXPECT_FALSE(h);
    // There is no "t.freed" either: the guard is made inside the body, which never began.
    EXPECT_TRUE(journal.Take().empty()) << "the body never runs";
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutinesWakingInTheSameFrameResumeInStartOrder) {
    // Different kinds of wait, all over in the next frame or in frame +12, started in a mixed order.
    bool yes = true;
    struct Kinds {
        static Routine Until(Journal* j, const bool* flag, std::string label) {
            co_await WaitUntil([flag] { return *flag; });
            j->Add(label);
        }
        static Routine Frame(Journal* j, std::string label) {
            co_await NextFrame();
            j->Add(label);
        }
        static Routine Seconds(Journal* j, double s, std::string label) {
            co_await WaitSeconds(s);
            j->Add(label);
        }
        static Routine TwoWaits(Journal* j, std::string label) {
            co_await WaitSeconds(0.1);
            co_await WaitSeconds(0.1);
            j->Add(label);
        }
    };
    host->StartRoutine(Kinds::Seconds(&journal, 0.0, "1"));
    host->StartRoutine(Kinds::Until(&journal, &yes, "2"));
    host->StartRoutine(Kinds::Frame(&journal, "3"));
    host->StartRoutine(Kinds::Seconds(&journal, 0.2, "a"));
    // 0.2 s is 12 frames, and so are two waits of 0.1 s, 6 + 6. This routine begins its second
    // wait after "c" began its only one, yet still resumes between "a" and "c": the order follows
    // the start of the routine, not of the wait.
    host->StartRoutine(Kinds::TwoWaits(&journal, "b"));
    host->StartRoutine(Kinds::Seconds(&journal, 0.2, "c"));
    host->StartRoutine(Kinds::Frame(&journal, "4"));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"1", "2", "3", "4"}));
    Step(11);
    EXPECT_EQ(journal.Take(), (Lines{"a", "b", "c"}));
}

Routine Thrower(Journal* j) {
    j->Add("before");
    co_await NextFrame();
    throw std::runtime_error("boom");
}

// The exception does not reach the caller of Step; its text is logged as an error. The ticker,
// started after the thrower, still gets its turn in the same phase.
TEST_F(RoutineTest, ARoutineThatThrowsEndsWithAnErrorAndTheOthersGoOn) {
    host->StartRoutine(Thrower(&journal));
    host->StartRoutine(Ticker(&journal, "t", 3));
    journal.Take();
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("t.1")}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(world.routines().Count(), 1u);
}

// The inner routine's first step is nested within the starter's, so its line falls between the
// other two. Starting in the middle of the routine phase does not give it a second step in that
// phase; "inner.done" comes a frame later.
TEST_F(RoutineTest, RoutineStartedFromARoutineRunsItsFirstStepAtOnce) {
    struct Starter {
        static Routine Go(Journal* j, engine::Component* owner) {
            co_await NextFrame();
            j->Add("starter.before");
            owner->StartRoutine(Ticker(j, "inner", 1));
            j->Add("starter.after");
        }
    };
    host->StartRoutine(Starter::Go(&journal, host));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"starter.before", Stamp("inner.0"), "starter.after"}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{Stamp("inner.done"), "inner.freed"}));
}

}  // namespace
