// Destruction is deferred to the end of the frame; refs read empty from then on, not before.
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "tests/engine/scene/Probe.h"

namespace {

using engine::GameObject;
using engine::Ref;
using enginetest::Probe;
using Lines = std::vector<std::string>;

// Checks what World::Destroy does to objects, subtrees and single components, and when it takes
// hold. The tests build a small scene with Make and Attach, keep Refs to what will go, call
// Destroy and then Step the world, which is where the removal happens. The shared journal shows
// what was called and in which order; the Refs show whether something still exists, since raw
// pointers to it are dead after that Step. Take empties the journal, so a Take before the part
// under test drops the lines of the setup.
class DestroyTest : public ::testing::Test, public enginetest::WorldFixture {};

TEST_F(DestroyTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrame) {
    GameObject* victim = Make("Victim");
    Probe* v = Attach(victim, "v");
    Probe* killer = Attach(Make("Killer"), "k", 1);  // updates after the victim
    Ref<GameObject> goRef = victim;
    Ref<Probe> compRef = v;
    Step();
    journal.Take();
    bool aliveInLateUpdate = false;
    killer->onUpdate = [&](Probe& self) {
        // One shot: the killer lives on into the last Step, where its hook would otherwise ask for
        // the destruction again. Clearing it here works because Probe::Call runs a copy of the
        // hook.
        self.onUpdate = nullptr;
        world.Destroy(goRef.get());
        EXPECT_TRUE(goRef) << "still there right after Destroy";
    };
    killer->onLateUpdate = [&](Probe& self) {
        self.onLateUpdate = nullptr;
        aliveInLateUpdate = bool(goRef) && bool(compRef);
    };
    const std::size_t before = victim->scene()->objectCount();
    Step();
    EXPECT_TRUE(aliveInLateUpdate);
    const Lines lines = journal.Take();
    // Cutting off the last two lines with end() - 2 needs at least two. The whole frame writes
    // six: two Updates, two LateUpdates, then the victim's OnDisable and OnDestroy.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"v.OnDisable", "v.OnDestroy"}));
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_TRUE(goRef.dangling());
    EXPECT_EQ(killer->gameObject().scene()->objectCount(), before - 1);
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"k.Update", "k.LateUpdate"}));
}

TEST_F(DestroyTest, DestroyingAParentDestroysItsSubtree) {
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child", &parent->transform());
    GameObject* grandchild = Make("Grandchild", &child->transform());
    GameObject* sibling = Make("Sibling");
    Attach(parent, "p");
    Attach(child, "c");
    Attach(grandchild, "g");
    Attach(sibling, "s");
    Step();
    // With updates muted the sibling writes nothing in the next Step, so only the teardown of
    // three probes is left: 3 x 2 = 6 lines.
    journal.logUpdates = false;
    journal.Take();
    Ref<GameObject> refs[] = {parent, child, grandchild};
    world.Destroy(parent);
    Step();
    for (auto& r : refs) EXPECT_FALSE(r);
    Lines lines = journal.Take();
    // Every component is told, each once; all OnDisable calls come before any OnDestroy.
    for (const char* who : {"p", "c", "g"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(who) + ".OnDisable"), 1) << who;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(who) + ".OnDestroy"), 1) << who;
    }
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(lines[i].find("OnDisable"), std::string::npos) << lines[i];
    EXPECT_EQ(sibling->scene()->objectCount(), 1u);
    EXPECT_EQ(sibling->scene()->rootObjects(), std::vector<GameObject*>{sibling});
}

TEST_F(DestroyTest, DestroyingAChildDetachesItFromItsParent) {
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child", &parent->transform());
    Make("Kept", &parent->transform());
    world.Destroy(child);
    EXPECT_EQ(parent->transform().childCount(), 2u);
    Step();
    ASSERT_EQ(parent->transform().childCount(), 1u);
    EXPECT_EQ(parent->transform().GetChild(0)->gameObject().name(), "Kept");
}

TEST_F(DestroyTest, DelayedDestroyWaitsItsGameTime) {
    GameObject* go = Make("Later");
    Attach(go, "l");
    Ref<GameObject> ref = go;
    world.Destroy(go, 0.5f);
    // The delay runs on stepped time: 29 frames make about 0.483 s, still short of 0.5 s.
    Step(29);  // 29/60 s
    EXPECT_TRUE(ref);
    Step();  // 30/60 s = 0.5 s
    EXPECT_FALSE(ref);
    // Destroying it again, or something gone, is harmless.
    world.Destroy(static_cast<GameObject*>(nullptr));
    Step();
}

TEST_F(DestroyTest, DelayedDestroyOfSomethingAlreadyGoneIsHarmless) {
    GameObject* go = Make("Twice");
    Ref<GameObject> ref = go;
    world.Destroy(go, 0.1f);
    world.Destroy(go);
    Step();
    EXPECT_FALSE(ref);
    // The delayed request falls due at 0.1 s, about six frames in, when its target has been gone
    // since the first frame; eleven frames in all carry the world past it.
    Step(10);
    EXPECT_EQ(world.scenes().GetActiveScene()->objectCount(), 0u);
}

TEST_F(DestroyTest, DestroyingAComponentKeepsItsObject) {
    GameObject* go = Make("Go");
    Probe* a = Attach(go, "a");
    Attach(go, "b");
    Step();
    journal.Take();
    Ref<Probe> ref = a;
    world.Destroy(a);
    EXPECT_TRUE(ref);
    Step();
    EXPECT_FALSE(ref);
    // A destroyed component still gets the rest of its frame, Update and LateUpdate, before it is
    // disabled and destroyed.
    EXPECT_EQ(journal.Take(), (Lines{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable",
                                     "a.OnDestroy"}));
    ASSERT_EQ(go->components().size(), 1u);
    EXPECT_EQ(go->GetComponent<Probe>()->label(), "b");
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"b.Update", "b.LateUpdate"}));
}

TEST_F(DestroyTest, OnDestroyMayDestroyMoreInTheSameEndOfFrame) {
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    Probe* p = Attach(first, "f");
    Attach(second, "s");
    Ref<GameObject> secondRef = second;
    p->onDestroy = [&](Probe&) { world.Destroy(secondRef.get()); };
    journal.logUpdates = false;
    journal.Take();
    world.Destroy(first);
    Step();
    EXPECT_FALSE(secondRef);
    // The second object joins the work while the first is torn down, and is still finished in the
    // same Step. Start shows up because logUpdates mutes only Update and LateUpdate.
    EXPECT_EQ(journal.Take(), (Lines{"f.Start", "s.Start", "f.OnDisable", "f.OnDestroy", "s.OnDisable",
                                     "s.OnDestroy"}));
}

TEST_F(DestroyTest, ObjectThatNeverWokeIsFreedWithoutCallbacks) {
    GameObject* go = Make("Sleeper");
    // Off before the probe is attached, so Awake never runs and there is no OnDisable or OnDestroy
    // to pair with it.
    go->SetActive(false);
    Attach(go, "z");
    Ref<GameObject> ref = go;
    world.Destroy(go);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(journal.Take().empty());
}

TEST_F(DestroyTest, UpdateOrderSurvivesDestroyingSomeInTheMiddle) {
    journal.logUpdates = false;
    Lines updates;
    // Sorted by order, ties by creation: order -1 gives 3 and 6, order 0 gives 0, 1 and 4, order 5
    // gives 2 and 5.
    const int orders[] = {0, 0, 5, -1, 0, 5, -1};
    std::vector<GameObject*> objects;
    for (int i = 0; i < 7; ++i) {
        objects.push_back(Make("O"));
        Probe* p = Attach(objects.back(), std::to_string(i), orders[i]);
        p->onUpdate = [&](Probe& self) { updates.push_back(self.label()); };
    }
    Step();
    EXPECT_EQ(updates, (Lines{"3", "6", "0", "1", "4", "2", "5"}));
    world.Destroy(objects[1]);
    world.Destroy(objects[6]);
    world.Destroy(objects[2]->GetComponent<Probe>());
    Step();
    // The destroyed probes still updated in the Step above, so its entries are dropped.
    updates.clear();
    Probe* late = Attach(Make("Late"), "7", 0);
    late->onUpdate = [&](Probe& self) { updates.push_back(self.label()); };
    Step();
    // Probe 7 has order 0 and is the newest, so it goes behind 4 and before 5. Object 2 lives on
    // without a probe, which leaves five: 3, 0, 4, 7 and 5.
    EXPECT_EQ(updates, (Lines{"3", "0", "4", "7", "5"}));
    EXPECT_EQ(world.behaviourCount(), 5u);
}

TEST_F(DestroyTest, OnDestroyMayAddAComponentToTheObjectGoingAway) {
    GameObject* go = Make("Go");
    Probe* p = Attach(go, "p");
    Ref<GameObject> ref = go;
    p->onDestroy = [&](Probe& self) {
        for (int i = 0; i < 8; ++i) Attach(&self.gameObject(), "late" + std::to_string(i));  // grows the list
    };
    world.Destroy(go);
    Step();
    EXPECT_FALSE(ref);
    Step();  // nothing of it is left in the frame's lists
}

TEST_F(DestroyTest, NothingLeaksWhenTheWorldGoes) {
    const std::size_t before = engine::Object::LiveCount();
    {
        engine::World other;
        GameObject* a = other.CreateObject("A");
        other.CreateChild("B", a->transform());
        a->AddComponent<Probe>(journal, "a");
        // The world goes at the brace below with its objects still alive and no Destroy asked for;
        // the probe's last calls go into the fixture's journal, which outlives it.
        other.Step(kDt);
    }
    EXPECT_EQ(engine::Object::LiveCount(), before);
    world.MakeCurrent();
}

}  // namespace
