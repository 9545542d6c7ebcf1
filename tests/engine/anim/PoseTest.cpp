/*
 * Measures figures in space: where feet, head and hands are at rest and while clips play, both
 * through the Animator and through the simpler Animation player. Most checks build a figure, start
 * a clip and step the world, then compare bone positions with the hips or with a direct sample of
 * the clip. Where the clip itself is the subject, it is sampled without a scene. Tolerances allow
 * for small movements in a pose, while exact comparisons mark values that must not be written at
 * all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AnimTestSupport.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Clip.h"
#include "engine/content/Methods.h"

namespace engine::test {
namespace {

using PoseTest = FigureFixture;

TEST_F(PoseTest, CreateFigureBuildsTheDocumentedRestPose) {
    GameObject* figure = MakeFigure();
    for (std::size_t i = 0; i < kBoneCount; ++i)
        EXPECT_NE(FindBone(figure->transform(), BoneName(engine::Bone(i))), nullptr);
    // The hips height and the leg lengths have to add up so that the soles rest at y = 0. The
    // right foot's x of 0.12 is the sideways distance that the idle test also uses.
    EXPECT_NEAR(Foot(figure, engine::Bone::LowerLegL).y, 0.0f, 1e-5f);
    EXPECT_NEAR(Foot(figure, engine::Bone::LowerLegR).x, 0.12f, 1e-5f);
    const Vec3 head = Bone(figure, engine::Bone::Head).position();
    EXPECT_GT(head.y, 1.5f);
    const Vec3 leftHand =
        Bone(figure, engine::Bone::LowerArmL).TransformPoint({0, -FigureRest::armSegment, 0});
    EXPECT_LT(leftHand.x, -0.2f) << "the left arm hangs on the -x side";
}

TEST_F(PoseTest, IdleKeepsTheFeetUnderTheHips) {
    GameObject* figure = MakeFigure();
    MakeAnimator("Stickman", figure);
    // Fifteen rounds of ten frames make 150 frames, or 2.5 s, which is one whole Idle loop. The
    // feet are thus checked throughout the cycle and not at one lucky moment.
    for (int frame = 0; frame < 150; frame += 10) {
        Step(10);
        const Vec3 hips = Bone(figure, engine::Bone::Hips).position();
        // The sign picks the side: the left foot is expected 0.12 below the hips in x and the
        // right foot 0.12 above.
        for (auto [leg, side] :
             {std::pair{engine::Bone::LowerLegL, -1.0f}, std::pair{engine::Bone::LowerLegR, 1.0f}}) {
            const Vec3 foot = Foot(figure, leg);
            EXPECT_NEAR(foot.x, hips.x + side * 0.12f, 0.03f) << "frame " << frame;
            EXPECT_NEAR(foot.z, hips.z, 0.03f) << "frame " << frame;
            EXPECT_NEAR(foot.y, 0.0f, 0.03f) << "frame " << frame;
        }
    }
}

TEST_F(PoseTest, RunSwingsTheLegsBothWays) {
    GameObject* figure = MakeFigure();
    Animator* a = MakeAnimator("Stickman", figure);
    a->SetTrigger("Run");
    Step(12);  // past the cross-over
    // The starting values lie far outside any real distance, so the first frame replaces them.
    float aheadL = -1e9f, behindL = 1e9f;
    float leftLeads = -1e9f, rightLeads = -1e9f;
    for (int i = 0; i < 36; ++i) {  // one 0.6 s stride
        Step(1);
        // Distances are taken from the hips, so the result depends on the swing of the legs and
        // not on where the figure stands.
        const float hipsZ = Bone(figure, engine::Bone::Hips).position().z;
        const float zl = Foot(figure, engine::Bone::LowerLegL).z - hipsZ;
        const float zr = Foot(figure, engine::Bone::LowerLegR).z - hipsZ;
        aheadL = std::max(aheadL, zl);
        behindL = std::min(behindL, zl);
        // Both feet are compared within the same frame. Legs swinging together would pass the
        // reach checks on their own but never give a lead, for example zl = zr = 0.3 gives 0.
        leftLeads = std::max(leftLeads, zl - zr);
        rightLeads = std::max(rightLeads, zr - zl);
    }
    EXPECT_GT(aheadL, 0.2f) << "the left foot never swung forward";
    EXPECT_LT(behindL, -0.2f) << "the left foot never swung back";
    // Out of step: each foot in turn is well ahead of the other.
    EXPECT_GT(leftLeads, 0.4f);
    EXPECT_GT(rightLeads, 0.4f);
}

struct LieCase {
    const char* controller;
    const char* trigger;
    int frames;
    float headAheadOfHips;  // sign: +1 head towards +z, -1 towards -z
};

TEST_F(PoseTest, FlyLiesAlongTheGliderAndBossDieFallsBack) {
    for (const LieCase c : {LieCase{"Stickman", "Fly", 30, 1.0f}, LieCase{"Enemy", "Fly", 30, 1.0f},
                            LieCase{"Boss", "Die", 90, -1.0f}}) {
        GameObject* figure = MakeFigure(c.controller);
        Animator* a = MakeAnimator(c.controller, figure);
        a->SetTrigger(c.trigger);
        Step(c.frames);
        const Vec3 hips = Bone(figure, engine::Bone::Hips).position();
        const Vec3 head = Bone(figure, engine::Bone::Head).position();
        // Multiplying by the expected sign lets one check serve both directions: a Boss head 0.9
        // behind the hips gives -0.9 * -1 = 0.9, which passes, while a fall to the front would
        // come out negative.
        EXPECT_GT((head.z - hips.z) * c.headAheadOfHips, 0.4f) << c.controller;
        // A small height difference between head and hips means the body is level, and the hips
        // check after it that the body is also near the ground.
        EXPECT_LT(std::abs(head.y - hips.y), 0.35f) << c.controller << ": not lying down";
        EXPECT_LT(hips.y, 0.5f) << c.controller;
    }
}

TEST_F(PoseTest, JumpCrouchesThenStretches) {
    const Clip* jump = FindClip("Jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_FALSE(jump->loop);
    // Sampling the clip directly keeps the cross-over from Idle out of these heights: low at 0.18
    // s for the crouch, above 1.0 at 0.4 s for the stretch.
    EXPECT_LT(jump->sample(0.18f).hipsHeight, 0.8f);
    EXPECT_GT(jump->sample(0.4f).hipsHeight, 1.0f);
}

TEST_F(PoseTest, MissingBonesAreSkipped) {
    GameObject* figure = world.CreateObject("Partial");
    GameObject* hips = world.CreateChild("Hips", figure->transform());
    // The x and z values are not zero, so a pose written over the whole position would be noticed
    // below.
    hips->transform().SetLocalPosition({0.5f, 1.0f, 0.25f});
    GameObject* leg = world.CreateChild("UpperLeg.L", hips->transform());
    Animator* a = MakeAnimator("Stickman", figure);
    a->SetTrigger("Run");
    Step(30);
    // The leg started without rotation, so any distance from the identity shows that the bones
    // that do exist are still animated when others are absent.
    EXPECT_GT(1.0f - std::abs(glm::dot(leg->transform().localRotation(), kIdentity)), 1e-4f);
    // Only the height is animated; x and z stay as authored.
    EXPECT_EQ(hips->transform().localPosition().x, 0.5f);
    EXPECT_EQ(hips->transform().localPosition().z, 0.25f);
}

TEST_F(PoseTest, EveryBuiltInClipGivesUnitRotations) {
    for (const char* name : {"Rest", "Idle", "Run", "Jump", "Fly", "Fight", "Dance", "BossIdle", "BossFight",
                             "BossDie", "BossDance"}) {
        const Clip* clip = FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        // The step is an eighth of the clip, so the loop relies on a length above zero to move
        // forward.
        for (float t = 0.0f; t <= clip->length; t += clip->length / 8.0f) {
            const FigurePose p = clip->sample(t);
            // A rotation blended from keys can lose its unit length, and a quaternion that is not
            // of length 1 would distort the bone's transform.
            for (const Quat& q : p.rotation) ASSERT_NEAR(glm::length(q), 1.0f, 1e-4f) << name << " at " << t;
            EXPECT_GT(p.hipsHeight, 0.0f);
        }
    }
    EXPECT_EQ(FindClip("NoSuchClip"), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The clip-based player

class Counter : public Component {
  public:
    ENGINE_COMPONENT(Counter)
    void Kick() { ++kicks; }
    int kicks = 0;
};

using AnimationTest = FigureFixture;

TEST_F(AnimationTest, PlaysItsClipOnceAndHoldsTheLastPose) {
    GameObject* figure = MakeFigure();
    auto* anim = figure->AddComponent<Animation>();
    anim->clip = "Jump";
    // Naming a clip does not start it. The bones must still hold their rest rotations, which are
    // exactly the identity.
    Step(5);
    EXPECT_FALSE(anim->isPlaying());
    for (const Quat& q : Snapshot(figure).rotation) EXPECT_EQ(q, kIdentity) << "posed before Play";
    anim->Play();
    EXPECT_TRUE(anim->isPlaying());
    Step(30);
    EXPECT_TRUE(anim->isPlaying());
    // This player shows the clip from its first frame without blending, so after 30 frames the
    // hips match a sample at 0.5 s.
    EXPECT_NEAR(Bone(figure, engine::Bone::Hips).localPosition().y, FindClip("Jump")->sample(0.5f).hipsHeight,
                1e-4f);
    // 70 frames in all are 1.17 s, past the end of the one-second clip. The pose left behind is
    // the sample at 1.0 s, not the rest pose.
    Step(40);
    EXPECT_FALSE(anim->isPlaying());
    const BoneSnapshot end = Snapshot(figure);
    EXPECT_NEAR(end.hipsPosition.y, FindClip("Jump")->sample(1.0f).hipsHeight, 1e-5f);
    Step(30);
    EXPECT_EQ(Snapshot(figure).rotation, end.rotation);
}

TEST_F(AnimationTest, StopAndUnknownClipsLeaveTheBones) {
    GameObject* figure = MakeFigure();
    auto* anim = figure->AddComponent<Animation>();
    // An unknown clip is reported by the return value and leaves the player stopped.
    EXPECT_FALSE(anim->PlayClip("NoSuchClip"));
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->PlayClip("Run"));
    // 100 frames are 1.67 s, more than two of the 0.6 s strides, so a clip played once would have
    // ended by now.
    Step(100);
    EXPECT_TRUE(anim->isPlaying()) << "a looping clip plays on";
    anim->Stop();
    const BoneSnapshot held = Snapshot(figure);
    Step(20);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(Snapshot(figure).rotation, held.rotation);
}

TEST_F(AnimationTest, FiresClipEventsAndPlaysAutomatically) {
    Methods::Register<Counter>("Counter", "Kick", &Counter::Kick);
    GameObject* figure = world.CreateObject("Auto");
    // The object stays inactive while it is put together, so the clip and playAutomatically are
    // already set when activation reads them.
    figure->SetActive(false);
    CreateFigure(world, figure->transform());
    auto* anim = figure->AddComponent<Animation>();
    auto* counter = figure->AddComponent<Counter>();
    anim->clip = "BossFight";
    anim->playAutomatically = true;
    figure->SetActive(true);
    EXPECT_TRUE(anim->isPlaying());
    // Three seconds of the one-second clip cross its kick at 0.45, 1.45 and 2.45 s.
    Step(180);
    EXPECT_EQ(counter->kicks, 3);
}

}  // namespace
}  // namespace engine::test
