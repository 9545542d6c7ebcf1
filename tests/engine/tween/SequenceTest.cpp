// Sequences and routines waiting for tweens, in a world stepped at 1/60 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "tests/engine/tween/TweenSupport.h"

namespace {

namespace Tweens = engine::Tweens;
using engine::Ease;
using engine::LoopType;
using engine::Routine;
using engine::Sequence;
using engine::Transform;
using engine::Tween;
using engine::Vec3;
using tweentest::TweenScenario;
using Lines = std::vector<std::string>;

// Plays sequences and a tween-waiting routine in a stepped world and checks what the objects look
// like at chosen frames. Each test builds its objects and its sequence first, then advances the
// world by whole frames, 60 to a second, so every expected pose or log entry follows from a frame
// count. The callbacks write into locals of the test by reference, and the world advances only
// inside Step, which makes the order and the frame of each event exact. The cases cover layout on
// the timeline, loops, kills, lost targets, refused children, nesting and waiting.
class SequenceTest : public TweenScenario {
  protected:
    // The frame number is part of the entry, so one comparison of the log checks both order and
    // timing.
    std::string At(const std::string& what) { return what + "@" + std::to_string(world.frameCount()); }
    // Linear replaces the default ease so that position is proportional to time: a move from 0 to
    // 1 over 0.5 s stands at 0.5 after 15 frames.
    Tween LinearX(Transform& t, float to, float d) {
        return Tweens::LocalMoveX(t, to, d).SetEase(Ease::Linear);
    }
};

TEST_F(SequenceTest, AppendJoinInsertAndCallbacksPlayInTimelineOrder) {
    Transform& t = Object("t");
    Transform& side = Object("side");
    Lines log;
    Sequence seq = Tweens::Sequence();
    // Timeline in seconds: x and the joined y start at 0, the second x move runs from 0.5 to 1.0,
    // the callback sits at 1.0, the inserted z move covers 0.25 to 0.5 without pushing anything
    // back, and the interval stretches the end to 1.25.
    seq.Append(LinearX(t, 1.0f, 0.5f).OnComplete([&] { log.push_back(At("x1")); }))
        .Join(Tweens::LocalMoveY(t, 2.0f, 0.25f).SetEase(Ease::Linear))
        .Append(LinearX(t, 3.0f, 0.5f))
        .AppendCallback([&] { log.push_back(At("cb")); })
        .Insert(0.25f, Tweens::LocalMoveZ(side, 1.0f, 0.25f).SetEase(Ease::Linear))
        .AppendInterval(0.25f)
        .OnComplete([&] { log.push_back(At("seq")); });
    EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
    Step(15);
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-4f) << "a child is moved by its sequence only, once a frame";
    EXPECT_EQ(t.localPosition().y, 2.0f) << "the joined tween ran beside the first";
    EXPECT_EQ(side.localPosition().z, 0.0f) << "inserted at 0.25 s";
    // Frame 23 is 8 frames into the inserted move, which lasts 15 frames.
    Step(8);
    EXPECT_NEAR(side.localPosition().z, 8.0f / 15.0f, 1e-3f);
    Step(7);
    EXPECT_EQ(t.localPosition().x, 1.0f);
    // Frame 45 is the middle of the second move, so x is half way from 1 to 3.
    Step(15);
    EXPECT_NEAR(t.localPosition().x, 2.0f, 1e-4f) << "the second move starts where the first ended";
    Step(15);
    EXPECT_EQ(t.localPosition().x, 3.0f);
    Step(15);
    // 0.5 s, 1.0 s and 1.25 s are frames 30, 60 and 75. The trailing interval holds back the
    // sequence's own completion though nothing moves in it.
    EXPECT_EQ(log, (Lines{"x1@30", "cb@60", "seq@75"}));
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(seq.IsComplete());
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(SequenceTest, YoyoPlaysTheTimelineBackwardsInReverseOrder) {
    Transform& t = Object("t");
    Sequence seq = Tweens::Sequence();
    seq.Append(LinearX(t, 1.0f, 0.5f)).Append(LinearX(t, 2.0f, 0.5f)).SetLoops(2, LoopType::Yoyo);
    // Samples at frames 30, 60 and 90: the end of the first child, the turning point, and the same
    // joint between the children on the way back.
    const float expected[] = {1.0f, 2.0f, 1.0f};
    for (float e : expected) {
        Step(30);
        EXPECT_NEAR(t.localPosition().x, e, 1e-3f);
    }
    // Frame 105 is half way through the first child played backwards, from 1 towards 0.
    Step(15);
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-3f);
    Step(15);
    EXPECT_EQ(t.localPosition().x, 0.0f) << "an even yoyo ends at the start";
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(SequenceTest, RestartLoopRewindsChildrenAndRepeatsCallbacks) {
    // Starting at 5 rather than 0 shows whether a new pass returns to the start the child once
    // read or to some default.
    Transform& t = Object("t", Vec3(5, 0, 0));
    int callbacks = 0;
    Sequence seq = Tweens::Sequence();
    seq.Append(LinearX(t, 6.0f, 0.25f)).Append(LinearX(t, 8.0f, 0.25f)).AppendCallback([&] { ++callbacks; });
    seq.SetLoops(3);
    Step(15);
    EXPECT_EQ(t.localPosition().x, 6.0f);
    Step(15);
    EXPECT_EQ(callbacks, 1);
    // Frame 38 is 8 frames into the second pass. The first child is then 8/15 of the way from 5 to
    // 6, not moving on from the 8 where the pass before ended.
    Step(8);
    EXPECT_NEAR(t.localPosition().x, 5.0f + 8.0f / 15.0f, 1e-3f)
        << "the first child starts over from its start";
    // 22 frames finish the second pass at frame 60 and 30 more play the third, each firing the
    // callback once.
    Step(22 + 30);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(t.localPosition().x, 8.0f);
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(SequenceTest, EndlessRotationSequenceTurnsInFull) {
    Transform& t = Object("decoration");
    Sequence seq = Tweens::Sequence();
    seq.Append(Tweens::RotateBy(t, Vec3(0, 360, 0), 0.5f).SetEase(Ease::Linear)).SetLoops(-1);
    // A full turn ends in the orientation it began with, so the pose can't prove any motion.
    // Summing the heading changes does, and at 12 degrees a frame the short way taken by YawStep
    // is the real direction.
    float turned = 0, last = tweentest::Yaw(t);
    for (int i = 0; i < 75; ++i) {
        Step(1);
        turned += tweentest::YawStep(last, tweentest::Yaw(t));
        last = tweentest::Yaw(t);
    }
    // 75 frames are 1.25 s, or two and a half passes of 0.5 s.
    EXPECT_NEAR(turned, 2.5f * 360.0f, 0.5f);
    EXPECT_TRUE(seq.IsActive());
}

TEST_F(SequenceTest, KillingASequenceKillsItsChildrenQuietly) {
    Transform& t = Object("t");
    int callbacks = 0;
    Tween child = LinearX(t, 1.0f, 1.0f).OnComplete([&] { ++callbacks; });
    Sequence seq = Tweens::Sequence();
    seq.Append(child).AppendCallback([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
    Step(30);
    // A plain Kill leaves x where frame 30 put it, at 0.5, and runs none of the three handlers,
    // not even when the world steps past the old end.
    seq.Kill();
    EXPECT_FALSE(child.IsActive());
    Step(60);
    EXPECT_EQ(callbacks, 0);
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);

    Transform& u = Object("u");
    Sequence done = Tweens::Sequence();
    done.Append(LinearX(u, 1.0f, 1.0f).OnComplete([&] { ++callbacks; }))
        .AppendCallback([&] { ++callbacks; })
        .OnComplete([&] { ++callbacks; });
    Step(3);
    // Kill(true) plays out the rest of the timeline at once, in order, before it returns. The
    // counter was still 0, so the 3 comes from this call alone.
    done.Kill(true);
    EXPECT_EQ(callbacks, 3) << "child completion, the callback, then the sequence";
    EXPECT_EQ(u.localPosition().x, 1.0f);

    struct Case {
        const char* name;
        int loops;
        LoopType type;
        float end;
    };
    // Kill(true) lands where the last loop would have ended: an even yoyo at its start, an odd one
    // at its end. An endless one has no last loop, so the pass in progress decides.
    const Case cases[] = {{"restart x4", 4, LoopType::Restart, 1.0f},
                          {"yoyo x4 ends at the start", 4, LoopType::Yoyo, 0.0f},
                          {"yoyo x3 ends at the end", 3, LoopType::Yoyo, 1.0f},
                          {"endless yoyo finishes its pass", -1, LoopType::Yoyo, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& v = Object(c.name);
        int passes = 0, ends = 0;
        Sequence looped = Tweens::Sequence();
        looped.Append(LinearX(v, 1.0f, 0.5f))
            .AppendCallback([&] { ++passes; })
            .SetLoops(c.loops, c.type)
            .OnComplete([&] { ++ends; });
        // 10 of the first pass's 30 frames: the callback has not fired yet, so the single pass
        // counted below comes from Kill.
        Step(10);
        looped.Kill(true);
        EXPECT_EQ(v.localPosition().x, c.end);
        EXPECT_EQ(passes, 1) << "skipped passes are not replayed";
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(SequenceTest, AChildWhoseTargetDiesDropsOutAndTheRestPlaysOn) {
    Transform& doomed = Object("doomed");
    Transform& kept = Object("kept");
    Lines log;
    Sequence seq = Tweens::Sequence();
    seq.Append(LinearX(doomed, 1.0f, 0.5f).OnComplete([&] { log.push_back("doomed"); }))
        .Join(LinearX(kept, 1.0f, 0.5f).OnComplete([&] { log.push_back("kept"); }))
        .OnComplete([&] { log.push_back("seq"); });
    Step(10);
    world.Destroy(&doomed.gameObject());
    // Frame 30 is the planned end of both children. The sequence still completes on time, without
    // the completion of the destroyed target's child.
    Step(20);
    EXPECT_EQ(log, (Lines{"kept", "seq"}));
    EXPECT_EQ(kept.localPosition().x, 1.0f);
}

TEST_F(SequenceTest, RefusesChildrenItCannotHold) {
    Transform& t = Object("t");
    Tween shared = LinearX(t, 1.0f, 1.0f);
    Sequence a = Tweens::Sequence();
    Sequence b = Tweens::Sequence();
    a.Append(shared);
    b.Append(shared);  // already in a
    EXPECT_FLOAT_EQ(b.Duration(), 0.0f);
    a.Append(a);
    b.Append(a);
    a.Append(b);  // b is inside a's parent chain? no: b holds a, so a cannot hold b
    // Only the shared tween counts here; had a taken itself or b as a child, its duration would
    // have grown beyond 1.
    EXPECT_FLOAT_EQ(a.Duration(), 1.0f);
    // A zero duration ends at the first advance, so after one Step this handle names a finished
    // tween and c stays empty.
    Tween ended = LinearX(t, 1.0f, 0.0f);
    Step(1);
    Sequence c = Tweens::Sequence();
    c.Append(ended);
    EXPECT_FLOAT_EQ(c.Duration(), 0.0f);
}

TEST_F(SequenceTest, NestedSequencePlaysAsOneChild) {
    Transform& t = Object("t");
    Sequence inner = Tweens::Sequence();
    inner.Append(LinearX(t, 1.0f, 0.25f)).Append(LinearX(t, 0.0f, 0.25f));
    Sequence outer = Tweens::Sequence();
    outer.Append(inner).Append(Tweens::LocalMoveY(t, 1.0f, 0.5f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(outer.Duration(), 1.0f);
    Step(15);
    // Exact comparisons work here because frames 15, 30 and 60 fall on child boundaries, where the
    // end values themselves are written.
    EXPECT_EQ(t.localPosition(), Vec3(1, 0, 0));
    Step(15);
    EXPECT_EQ(t.localPosition(), Vec3(0, 0, 0));
    Step(30);
    EXPECT_EQ(t.localPosition(), Vec3(0, 1, 0));
    EXPECT_TRUE(outer.IsComplete());
    EXPECT_TRUE(inner.IsComplete());
}

// ---------------------------------------------------------------------------------------------------------
// Routines

Routine AwaitTween(Lines* log, Tween tween) {
    // The tween handle is a by-value parameter, so the coroutine keeps its own copy while
    // suspended. The log is only a pointer and must outlive the routine.
    log->push_back("start@" + std::to_string(engine::Time::frameCount()));
    co_await Tweens::WaitForCompletion(tween);
    // The wait ends for a kill as well as for a completion, so the handle has to be asked which
    // one it was.
    log->push_back("done@" + std::to_string(engine::Time::frameCount()) +
                   (tween.IsComplete() ? " complete" : " killed"));
}

TEST_F(SequenceTest, RoutineResumesTheFrameAfterTheTweenEnds) {
    Transform& t = Object("t");
    auto* probe = Attach(&t.gameObject(), "probe");
    Lines log;
    Tween completes = Tweens::LocalMoveX(t, 1.0f, 0.5f).OnComplete([&] {
        log.push_back("tween@" + std::to_string(world.frameCount()));
    });
    Tween killed = Tweens::LocalMoveY(t, 1.0f, 5.0f);
    // Moves to frame 1 before the routines start. The log shows start@1, so each body runs up to
    // its co_await inside StartRoutine rather than in the next frame.
    Step(1);
    probe->StartRoutine(AwaitTween(&log, completes));
    probe->StartRoutine(AwaitTween(&log, killed));
    // Frame 30 completes the tween, but the waiting routine has not run yet; it follows in frame
    // 31.
    Step(29);
    EXPECT_EQ(log, (Lines{"start@1", "start@1", "tween@30"}));
    Step(1);
    // Killed between frames 31 and 32, so its routine resumes in frame 32.
    killed.Kill();
    Step(1);
    EXPECT_EQ(log, (Lines{"start@1", "start@1", "tween@30", "done@31 complete", "done@32 killed"}));
}

}  // namespace
