/*
 * Drives effect components frame by frame in a fresh World per test and checks the state they
 * expose afterwards. The particle tests count time and plays through Play, Stop and object
 * activation, and the trail test moves an object and reads back the recorded points. The remaining
 * tests check that a colour override stays with one renderer, and that components can be created,
 * and operations invoked, by name once registration has run. Each expected time follows from
 * frames multiplied by the frame length.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class EffectsTest : public ::testing::Test {
  protected:
    World world;
    // Both time and component updates advance only here, so whatever a test sets between calls is
    // first seen by the next frame.
    void Step(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Step(dt);
    }
};

TEST_F(EffectsTest, ParticleEffectPlaysForItsDurationUnlessLooping) {
    struct Case {
        bool loop;
        int frames;
        bool playing;
        float time;
    };
    // At 60 frames a second, 30 frames give 0.5 s. 61 frames pass the 1 s duration by one frame,
    // so rounding in the summed steps cannot leave the effect just short of its end. 90 frames are
    // 1.5 s, which a looping effect wraps to 0.5 s.
    for (const Case c :
         {Case{false, 30, true, 0.5f}, Case{false, 61, false, 0.0f}, Case{true, 90, true, 0.5f}}) {
        auto* fx = world.CreateObject("Fx")->AddComponent<ParticleEffect>();
        fx->loop = c.loop;
        fx->duration = 1.0f;
        fx->Play();
        Step(c.frames);
        EXPECT_EQ(fx->isPlaying(), c.playing) << "loop " << c.loop << " frames " << c.frames;
        EXPECT_NEAR(fx->time(), c.time, 1e-3f) << "loop " << c.loop << " frames " << c.frames;
        // Wrapping round in a loop does not count as another play.
        EXPECT_EQ(fx->playCount(), 1);
    }
}

TEST_F(EffectsTest, ParticleEffectPlayRestartsStopEnds) {
    GameObject* go = world.CreateObject("Fx");
    auto* fx = go->AddComponent<ParticleEffect>();
    EXPECT_FALSE(fx->isPlaying()) << "playOnAwake is off by default";
    fx->Play();
    Step(20);
    fx->Play();  // a second kick while the first burst runs
    EXPECT_EQ(fx->playCount(), 2);
    // No frame runs between the second Play and this check, so the time is exactly zero and needs
    // no tolerance.
    EXPECT_EQ(fx->time(), 0.0f);
    fx->Stop();
    Step(5);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(fx->time(), 0.0f);
    // Played after standing still for frames, one never played before and one after a burst that ended on
    // its own: each keeps time again.
    auto* late = world.CreateObject("Late")->AddComponent<ParticleEffect>();
    Step(3);
    // `fx` is listed twice so that its second pass starts after a burst that ran out by itself.
    // The duration is left at its default, which has to end between frame 30 and frame 70.
    for (ParticleEffect* e : {late, fx, fx}) {
        e->Play();
        Step(30);
        EXPECT_TRUE(e->isPlaying());
        EXPECT_NEAR(e->time(), 0.5f, 1e-3f);
        Step(40);
        EXPECT_FALSE(e->isPlaying());
    }

    // playOnAwake plays each time the effect's object becomes active.
    GameObject* holder = world.CreateObject("Holder");
    // Deactivated before the component is added, so that playOnAwake is already set when the
    // object first becomes active.
    holder->SetActive(false);
    auto* onAwake = holder->AddComponent<ParticleEffect>();
    onAwake->playOnAwake = true;
    holder->SetActive(true);
    EXPECT_TRUE(onAwake->isPlaying());
    holder->SetActive(false);
    holder->SetActive(true);
    EXPECT_EQ(onAwake->playCount(), 2);
}

TEST_F(EffectsTest, TrailRecordsRecentPositionsWhileEmitting) {
    GameObject* go = world.CreateObject("Unit");
    auto* trail = go->AddComponent<Trail>();
    trail->time = 0.5f;
    trail->widthMultiplier = 0.25f;
    trail->emitting = false;
    for (int i = 0; i < 10; ++i) {
        go->transform().SetPosition({0, 0, float(i)});
        Step(1);
    }
    EXPECT_TRUE(trail->points().empty());

    trail->emitting = true;
    // 20 frames last about 0.33 s, less than the 0.5 s lifetime, so no point expires and each move
    // leaves one.
    for (int i = 0; i < 20; ++i) {
        go->transform().SetPosition({0, 0, 10.0f + float(i)});
        Step(1);
    }
    ASSERT_EQ(trail->points().size(), 20u);
    EXPECT_EQ(trail->points().back().position, Vec3(0, 0, 29));
    EXPECT_LT(trail->points().front().position.z, trail->points().back().position.z) << "oldest first";
    EXPECT_EQ(trail->widthMultiplier, 0.25f);

    // The oldest point is now about 0.42 s old, still within its lifetime, so an unchanged count
    // really means that nothing was added.
    Step(5);  // standing still adds nothing
    EXPECT_EQ(trail->points().size(), 20u);

    trail->emitting = false;
    Step(40);  // 0.67 s: every point is older than its lifetime
    EXPECT_TRUE(trail->points().empty());

    trail->emitting = true;
    // With a lifetime of 100 s no point ages out during these 200 frames, which leaves kMaxPoints
    // as the only limit. The last position must still be present, so the cap discards old points
    // and not new ones.
    trail->time = 100.0f;
    for (int i = 0; i < 200; ++i) {
        go->transform().SetPosition({float(i), 0, 0});
        Step(1);
    }
    EXPECT_EQ(trail->points().size(), Trail::kMaxPoints);
    EXPECT_EQ(trail->points().back().position, Vec3(199, 0, 0));
}

TEST_F(EffectsTest, MaterialColourBelongsToOneObject) {
    const Color red{1, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    auto* a = world.CreateObject("A")->AddComponent<Renderer>();
    auto* b = world.CreateObject("B")->AddComponent<Renderer>();
    a->color = b->color = red;
    EXPECT_EQ(a->materialColor(), red);
    a->SetMaterialColor(grey);
    EXPECT_EQ(a->materialColor(), grey);
    EXPECT_EQ(b->materialColor(), red);
    EXPECT_EQ(a->color, red) << "the authored colour stays";
    // Changed after `a` got its own colour, to show that `b` reads its authored colour live while
    // the override on `a` holds.
    b->color = Color{0, 0, 1, 1};
    EXPECT_EQ(b->materialColor(), b->color) << "without an instance colour the authored one shows";
    EXPECT_EQ(a->materialColor(), grey);
    a->ResetMaterialColor();
    EXPECT_EQ(a->materialColor(), red);
    EXPECT_TRUE(a->visible);
}

TEST_F(EffectsTest, RegistrationMakesComponentsAndOperationsReachableByName) {
    RegisterAnimComponents();
    ComponentRegistry& r = ComponentRegistry::Get();
    for (const char* name : {"Animator", "Animation", "ParticleEffect", "Trail", "Renderer"}) {
        // Created by the registry alone, without a GameObject, so the unique_ptr owns the
        // component and frees it at the end of the pass.
        std::unique_ptr<Component> c = r.Create(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->TypeName(), name);
    }
    auto* fx = world.CreateObject("Fx")->AddComponent<ParticleEffect>();
    EXPECT_TRUE(Methods::Invoke(*fx, "Play"));
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_TRUE(Methods::Invoke(*fx, "Stop"));
    EXPECT_FALSE(fx->isPlaying());
    auto* animator = fx->gameObject().AddComponent<Animator>();
    // Invoke reports a name it cannot find for the component by returning false.
    EXPECT_FALSE(Methods::Invoke(*animator, "Kick"));
}

}  // namespace
}  // namespace engine
