// The scene decoration helpers: the rotator, timed self-destruction, the animation testers, the marker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Methods.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "ui/AnimationTester_Animator.h"
#include "ui/AnimationTester_Legacy.h"
#include "ui/AutoDestroy.h"
#include "ui/ObjectRotateControl.h"
#include "ui/RegisterDecorations.h"
#include "ui/Spliter.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;

// Degrees in (-180, 180].
float Wrap(float deg) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
    // enough: 315 becomes -45, and -180 becomes 180.
    deg = std::fmod(deg, 360.0f);
    if (deg > 180.0f) deg -= 360.0f;
    if (deg <= -180.0f) deg += 360.0f;
    return deg;
}

// Loads decorations through the real content loader into a bare world, without the game
// controllers. Each test builds its object from JSON with Load() and moves time on with Run() or
// single steps.
class DecorationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterAnimComponents();
        RegisterDecorationComponents();
        std::string error;
        ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;
        content.Attach(world);
        scene = world.scenes().CreateScene("test");
        world.scenes().SetActiveScene(scene);
    }
    // One object with the given components, loaded as a scene file would be.
    engine::GameObject* Load(const nlohmann::json& components, const std::string& name = "Deco") {
        // The JSON library turns a braced list of string-keyed pairs into an object and other
        // lists into arrays, which is why the braces nest so deeply: they make an "objects" array
        // with one entry. Callers pass `components` as an array in the same way.
        const nlohmann::json doc = {{"objects", {{{"id", name}, {"components", components}}}}};
        std::vector<std::string> errors;
        // ASSERT cannot be used in a function that returns a value, so a failed load is recorded
        // here and the tests check the returned pointer for null.
        EXPECT_TRUE(content.LoadSceneJson(*scene, doc, "test.json", errors))
            << ::testing::PrintToString(errors);
        for (engine::GameObject* r : scene->rootObjects())
            if (r->name() == name) return r;
        return nullptr;
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame count, so a quotient just under a whole number
        // loses no frame: 0.25 s is 15 frames.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i) world.Step(kDt);
    }
    static float Yaw(engine::GameObject* go) { return Wrap(go->transform().eulerAngles().y); }

    engine::World world;
    // Declared after the world it is attached to, so it is destroyed before that world.
    engine::Content content;
    engine::Scene* scene = nullptr;
};

TEST_F(DecorationsTest, RotatorLoopsAFullTurnAndAddsToOtherTurns) {
    engine::GameObject* go = Load({{{"type", "ObjectRotateControl"},
                                    {"_isLoop", true},
                                    {"_rotateValue", {0, 360, 0}},
                                    {"_rotateSpeed", 1.0}}});
    ASSERT_NE(go, nullptr);
    auto* rotator = go->GetComponent<ObjectRotateControl>();
    // A quarter of the one-second turn: 360 * 0.25 = 90 degrees. The next full second brings the
    // same angle again, which shows that the loop restarts.
    Run(0.25f);
    EXPECT_NEAR(Yaw(go), 90.0f, 0.5f);  // a full turn is turned, not taken as no turn at all
    Run(1.0f);
    EXPECT_NEAR(Yaw(go), 90.0f, 0.5f);  // second pass
    EXPECT_TRUE(rotator->rotateSequence().IsActive());

    // Another turn on the same object adds to the loop's.
    engine::Tweens::RotateBy(go->transform(), {0, 90, 0}, 1.0f).SetEase(engine::Ease::Linear);
    Run(0.5f);
    // Half a second adds 180 degrees from the loop and 45 from the second tween: 90 + 180 + 45 =
    // 315, wrapped to -45.
    EXPECT_NEAR(Yaw(go), Wrap(90.0f + 180.0f + 45.0f), 0.5f);
    Run(5.0f);
    // The second tween has ended with its full 90 degrees, while the loop has run 5.5 s since the
    // 90-degree mark: 90 + 1980 + 90 = 2160, six whole turns, so the yaw is back at 0.
    EXPECT_NEAR(Yaw(go), Wrap(90.0f + 5.5f * 360.0f + 90.0f), 0.5f);
    EXPECT_TRUE(rotator->rotateSequence().IsActive());

    world.Destroy(go);
    Run(0.1f);
    // The endless loop would run on by itself, so a count of zero shows that destroying the object
    // also ended its tween.
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

TEST_F(DecorationsTest, RotatorWithoutLoopTurnsOncePerItsEase) {
    engine::GameObject* go = Load({{{"type", "ObjectRotateControl"},
                                    {"_rotateEaseType", "InOutSine"},
                                    {"_rotateValue", {0, 0, 360}},
                                    {"_rotateSpeed", 2.0}}});
    ASSERT_NE(go, nullptr);
    Run(0.5f);
    // `_rotateSpeed` acts as a duration in seconds: 0.5 s of 2.0 is a quarter of the way.
    // InOutSine gives about 0.146 there, or some 53 degrees, where a linear turn would give 90.
    const float eased = engine::EaseValue(engine::Ease::InOutSine, 0.25f);
    EXPECT_NEAR(Wrap(go->transform().eulerAngles().z), Wrap(360.0f * eased), 0.5f);
    Run(2.0f);
    EXPECT_NEAR(Wrap(go->transform().eulerAngles().z), 0.0f, 0.5f);
    // 360 degrees looks like 0, so the angle alone cannot tell a finished turn from one that never
    // began; the inactive sequence and the eased angle above settle it.
    EXPECT_FALSE(go->GetComponent<ObjectRotateControl>()->rotateSequence().IsActive());
}

TEST_F(DecorationsTest, AutoDestroyCountsFromEachEnabling) {
    engine::GameObject* now = Load({{{"type", "AutoDestroy"}, {"enabled", false}, {"sec", 0}}}, "Now");
    engine::GameObject* later = Load({{{"type", "AutoDestroy"}, {"sec", 0.5}}}, "Later");
    // A Ref tests false once its object is destroyed, so it can be checked where the raw pointer
    // would dangle.
    engine::Ref<engine::GameObject> nowRef(now), laterRef(later);
    Run(0.1f);
    // A delay of 0 must not fire while the component is disabled.
    ASSERT_TRUE(nowRef);

    // Enabled inside a frame (by a component's update), gone at that frame's end.
    struct Enabler : engine::Component {
        ENGINE_COMPONENT(Enabler)
        engine::Component* target = nullptr;
        // Acts once: clearing the target keeps later frames from touching a component that is
        // destroyed by then.
        void Update() override {
            if (target) target->SetEnabled(true);
            target = nullptr;
        }
    };
    auto* enabler = world.CreateObject("Enabler")->AddComponent<Enabler>();
    enabler->target = now->GetComponent<AutoDestroy>();
    world.Step(kDt);
    EXPECT_FALSE(nowRef);

    EXPECT_TRUE(laterRef);  // 0.1 s + one frame of 0.5 s
    // Brings the total to 25 frames, about 0.42 s and short of the 0.5 s limit; the next 9 frames
    // make it 0.57 s, past it.
    Run(0.3f);
    EXPECT_TRUE(laterRef);
    Run(0.15f);
    EXPECT_FALSE(laterRef);
}

TEST_F(DecorationsTest, SpliterLetsGoOfItsChildrenNextFrame) {
    engine::GameObject* marker = Load({{{"type", "Spliter"},
                                        {"textColor", {1, 0, 0, 1}},
                                        {"textAlignment", "UpperLeft"},
                                        {"extend", true}}},
                                      "Marker");
    ASSERT_NE(marker, nullptr);
    auto* spliter = marker->GetComponent<Spliter>();
    EXPECT_EQ(spliter->TextColor(), engine::Color(1, 0, 0, 1));
    // The JSON sets no background colour, so this checks the default, opaque black.
    EXPECT_EQ(spliter->BackgroundColor(), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(spliter->TextAlignment(), Spliter::TextAnchor::UpperLeft);
    EXPECT_TRUE(spliter->Extend());
    // Lifting the marker makes local and world positions differ. The child at local (1, 0, 0)
    // stands at (1, 5, 0), and a release that kept the local position would drop it to (1, 0, 0).
    marker->transform().SetPosition({0, 5, 0});
    Run(0.1f);

    // The second round shows that the marker goes on releasing children, not just those of its
    // first frame.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        engine::GameObject* child = world.CreateChild("Child", marker->transform());
        child->transform().SetLocalPosition({1, 0, 0});
        world.Step(kDt);
        EXPECT_EQ(child->transform().parent(), nullptr);
        EXPECT_EQ(child->transform().position(), Vec3(1, 5, 0));  // where it was
    }
    EXPECT_EQ(marker->transform().childCount(), 0u);
}

TEST_F(DecorationsTest, TestersInitAndPlayThroughSceneBindings) {
    engine::GameObject* go = Load({{{"type", "Animator"}, {"controller", "Tester"}},
                                   {{"type", "Animation"}, {"clip", "Jump"}},
                                   {{"type", "AnimationTester_Animator"}},
                                   {{"type", "AnimationTester_Legacy"}}});
    ASSERT_NE(go, nullptr);
    auto* animatorTester = go->GetComponent<AnimationTester_Animator>();
    auto* legacyTester = go->GetComponent<AnimationTester_Legacy>();
    // Play comes before Init here, so the testers have not been given their targets. Invoke must
    // still find the method, and the step below gives any wrongly started animation a frame to
    // show itself.
    ASSERT_TRUE(engine::Methods::Invoke(*animatorTester, "Play"));  // nothing to play yet: harmless
    ASSERT_TRUE(engine::Methods::Invoke(*legacyTester, "Play"));
    world.Step(kDt);
    EXPECT_EQ(go->GetComponent<engine::Animator>()->currentState(), "Idle");
    EXPECT_FALSE(go->GetComponent<engine::Animation>()->isPlaying());

    for (engine::Component* c : std::vector<engine::Component*>{animatorTester, legacyTester}) {
        // Init has to come before Play: it fills the `animator` and `anim` references, compared
        // below with the components on the same object.
        ASSERT_TRUE(engine::Methods::Invoke(*c, "Init"));
        ASSERT_TRUE(engine::Methods::Invoke(*c, "Play"));
    }
    EXPECT_EQ(animatorTester->animator.get(), go->GetComponent<engine::Animator>());
    EXPECT_EQ(legacyTester->anim.get(), go->GetComponent<engine::Animation>());
    // The animator's state is read after a frame, as it was for the "Idle" check, so both readings
    // are taken at the same point.
    world.Step(kDt);
    EXPECT_EQ(go->GetComponent<engine::Animator>()->currentState(), "Play");
    // Fatal on null, because the next check reads the clip's name through this pointer.
    ASSERT_NE(go->GetComponent<engine::Animation>()->playingClip(), nullptr);
    EXPECT_EQ(go->GetComponent<engine::Animation>()->playingClip()->name, "Jump");
}

}  // namespace
}  // namespace skycrowd::test
