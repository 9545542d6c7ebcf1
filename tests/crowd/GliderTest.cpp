// Showing, hiding and shrinking the glider, and one call cutting into another.
#include <gtest/gtest.h>

#include "crowd/Glider.h"
#include "engine/anim/Trail.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;

// Each axis gets its own check, so a failure tells which coordinate is off. The default tolerance
// of 1e-4 only absorbs float rounding, so a tween has to have arrived before this passes.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A quaternion and its negative describe the same rotation, hence the absolute value of the dot
// product. The dot is the cosine of half the angle between the two, so the limit of 1 - 1e-5 lets
// about half a degree pass.
bool SameRotation(engine::Quat a, engine::Quat b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

class GliderTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order and each one here uses those above it.
    // MakeGlider() reads figure, plane and trail, so glider has to stay last.
    engine::World world;
    engine::GameObject* figure = world.CreateObject("Figure");
    engine::GameObject* plane = world.CreateChild("Glider", figure->transform());
    engine::Trail* trail = plane->AddComponent<engine::Trail>();
    Glider* glider = MakeGlider();

    Glider* MakeGlider() {
        figure->transform().SetPosition({3, 5, 7});  // the values are local: the figure's place is irrelevant
        trail->emitting = false;
        auto* g = plane->AddComponent<Glider>();
        g->trail = trail;
        g->HidePosition = {0, 1.2f, -0.3f};
        g->ShowedPosition = {0.2f, -0.1f, 0.4f};
        g->ShowedRotation = {0, 0, 10};
        g->HidingDuration = 0.5f;
        g->ShowingDuration = 0.5f;
        // Nothing has flown yet, so the hidden pose is set by hand. HideScale and HideRotation
        // keep the component's defaults, as ShowedScale does.
        Pose(g->HidePosition, g->HideScale, g->HideRotation);
        return g;
    }
    void Pose(Vec3 position, Vec3 scale, Vec3 euler) {
        plane->transform().SetLocalPosition(position);
        plane->transform().SetLocalScale(scale);
        plane->transform().SetLocalEulerAngles(euler);
    }
    // Time is rounded to whole frames: 0.25 s gives 15 steps and 0.55 s gives 33, three more than
    // a 0.5 s tween needs.
    void Run(float seconds) {
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i) world.Step(kDt);
    }
    Vec3 Position() const { return plane->transform().localPosition(); }
    Vec3 Scale() const { return plane->transform().localScale(); }
    engine::Quat Rotation() const { return plane->transform().localRotation(); }
    void ExpectShown() const {
        ExpectNear(Position(), glider->ShowedPosition);
        ExpectNear(Scale(), glider->ShowedScale);
        // Rotations are compared as quaternions because different Euler triples can stand for the
        // same turn.
        EXPECT_TRUE(SameRotation(Rotation(), engine::EulerToQuat(glider->ShowedRotation)));
    }
    void ExpectHidden() const {
        ExpectNear(Position(), glider->HidePosition);
        ExpectNear(Scale(), glider->HideScale);
        EXPECT_TRUE(SameRotation(Rotation(), engine::EulerToQuat(glider->HideRotation)));
    }
};

TEST_F(GliderTest, PlaneIsTheGlidersOwnObject) {
    EXPECT_EQ(glider->Plane(), plane);
}

TEST_F(GliderTest, ShowsAndHidesWithTheTrail) {
    glider->StartFly();
    EXPECT_TRUE(trail->emitting);
    Run(0.25f);
    EXPECT_GT(glm::length(Position() - glider->HidePosition), 0.1f);  // on its way
    Run(0.3f);
    ExpectShown();  // empty curves: y and z still arrive (on the default ease)

    glider->EndFly();
    EXPECT_FALSE(trail->emitting);
    Run(0.55f);
    ExpectHidden();
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

TEST_F(GliderTest, CurvesEaseYAndZWhileXTakesTheDefaultEase) {
    glider->ShowingYCurve = engine::AnimationCurve::Linear();
    glider->ShowingZCurve = engine::AnimationCurve::EaseInOut();
    glider->StartFly();
    Run(0.25f);  // half way through
    const Vec3 from = glider->HidePosition, to = glider->ShowedPosition;
    const float half = 0.5f;
    // With a linear curve the halfway height is 1.2 + (-0.1 - 1.2) * 0.5 = 0.55.
    EXPECT_NEAR(Position().y, engine::Lerp(from.y, to.y, half), 1e-3f);
    EXPECT_NEAR(Position().z, engine::Lerp(from.z, to.z, glider->ShowingZCurve.Evaluate(half)), 1e-3f);
    EXPECT_NEAR(Position().x, engine::Lerp(from.x, to.x, engine::EaseValue(engine::kDefaultEase, half)),
                1e-3f);
}

TEST_F(GliderTest, ScaleToZeroRightAfterEndFlyShrinksWhereTheGliderStood) {
    glider->StartFly();
    Run(0.6f);
    ExpectShown();
    const Vec3 shownAt = Position();
    const engine::Quat shownTurn = Rotation();

    glider->EndFly();
    // No frame passes between the two calls. If the hiding tweens survived this one, the 0.6 s run
    // would carry the glider all the way to HidePosition.
    glider->ScaleToZero();
    Run(0.6f);
    ExpectNear(Scale(), Vec3(0.0f));
    ExpectNear(Position(), shownAt);
    EXPECT_TRUE(SameRotation(Rotation(), shownTurn));
}

TEST_F(GliderTest, ScaleToZeroDuringEndFlyStopsTheHidingWhereItIs) {
    glider->StartFly();
    Run(0.6f);
    glider->EndFly();
    Run(0.2f);
    const Vec3 midway = Position();
    const engine::Quat midTurn = Rotation();
    // The pose must be clear of both ends, or standing still could not be told from having
    // finished or never started.
    ASSERT_GT(glm::length(midway - glider->ShowedPosition), 0.05f);
    ASSERT_GT(glm::length(midway - glider->HidePosition), 0.05f);

    glider->ScaleToZero();
    Run(0.6f);
    ExpectNear(Scale(), Vec3(0.0f));
    ExpectNear(Position(), midway);
    EXPECT_TRUE(SameRotation(Rotation(), midTurn));
}

TEST_F(GliderTest, StartFlyDuringEndFlyStartsFromTheCurrentValues) {
    glider->StartFly();
    Run(0.6f);
    glider->EndFly();
    Run(0.2f);
    const Vec3 midway = Position();
    const Vec3 midScale = Scale();

    glider->StartFly();
    world.Step(kDt);
    // One frame of a 0.5 s tween from where it was: close to the midway pose, nowhere near the hidden one.
    EXPECT_LT(glm::length(Position() - midway), 0.1f);
    EXPECT_LT(glm::length(Scale() - midScale), 0.1f);
    EXPECT_GT(glm::length(Position() - glider->HidePosition), 0.1f);
    EXPECT_TRUE(trail->emitting);
    // With the single step above this makes 31 frames, one more than the 0.5 s showing takes.
    Run(0.5f);
    ExpectShown();
}

TEST_F(GliderTest, TweensDieWithTheGlider) {
    glider->StartFly();
    Run(0.1f);
    // The parent is destroyed while the tweens still have about 0.4 s to go. The glider goes with
    // it, so from here on the fixture's pointers must not be used.
    world.Destroy(figure);
    Run(0.1f);
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

}  // namespace
}  // namespace skycrowd::test
