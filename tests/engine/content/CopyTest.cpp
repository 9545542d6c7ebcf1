// Copying live object trees: every reflected field, refs inside the tree remapped, refs outside kept.
#include <gtest/gtest.h>

#include "engine/content/Instantiate.h"
#include "tests/engine/content/TestComponents.h"

namespace contenttest {
namespace {

using engine::GameObject;
using engine::Vec3;

// Both tests share one process-wide call log, so SetUp empties it before each test. The world is a
// member, so each test gets its own and objects from one test can't turn up in another.
class CopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTestComponents();
        Calls().clear();
    }
    engine::World world;
};

TEST_F(CopyTest, CopiesTheTreeRemappingInsideRefsAndKeepingOutsideOnes) {
    // A separate root, not a child of the tree being copied. It and its probe stand for refs that
    // must keep pointing at the original objects.
    GameObject* outside = world.CreateObject("Outside");
    auto* outsideProbe = outside->AddComponent<Probe>();
    GameObject* root = world.CreateObject("Root");
    root->SetTag("Enemy");
    root->SetLayer(3);
    root->transform().SetLocalPosition({1, 2, 3});
    GameObject* arm = world.CreateChild("Arm", root->transform());
    arm->transform().SetLocalPosition({0, 1, 0});
    arm->transform().SetLocalScale({2, 2, 2});
    GameObject* hidden = world.CreateChild("Hidden", arm->transform());
    hidden->SetActive(false);
    auto* hiddenProbe = hidden->AddComponent<Probe>();

    auto* p = root->AddComponent<Probe>();
    p->count = 9;
    p->label = "copied";
    p->curve.keys = {{0, 1, 0, 0}, {2, 3, 0, 0}};
    p->mask.value = 6;
    p->kind = Kind::Fly;
    p->points = {{1, 1, 1}};
    p->target = arm;          // inside
    p->other = outsideProbe;  // outside
    // One list covers four cases: a child of the tree, an object outside it, null, and the root
    // itself. The order matters because the checks below go by index.
    p->list = {arm, outside, nullptr, root};
    p->levels = {{4, 1.0f, arm}, {5, 2.0f, outside}};
    p->tuning.note = "t";
    // The binding holds an object id rather than a Ref, so the copy has to translate this id as
    // well. Otherwise the copied click would still poke the original's hidden probe.
    p->onClick = {hiddenProbe->id(), "Poke"};
    auto* disabled = arm->AddComponent<Late>();
    disabled->SetEnabled(false);
    arm->AddComponent<Early>()->probe = hiddenProbe;
    // Drops anything logged while the original was being built, so the exact comparison of the log
    // below sees only what Instantiate caused.
    Calls().clear();

    GameObject* copy = engine::Instantiate(*root);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, root);
    EXPECT_EQ(copy->name(), "Root");
    EXPECT_EQ(copy->tag(), "Enemy");
    EXPECT_EQ(copy->layer(), 3);
    EXPECT_EQ(copy->transform().localPosition(), Vec3(1, 2, 3));
    ASSERT_EQ(copy->transform().childCount(), 1u);
    // The copies of the children are reached through the new hierarchy, since names alone couldn't
    // tell them from the originals.
    GameObject* copyArm = &copy->transform().GetChild(0)->gameObject();
    GameObject* copyHidden = &copyArm->transform().GetChild(0)->gameObject();
    EXPECT_EQ(copyArm->transform().localScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(copyHidden->activeSelf());

    auto* c = copy->GetComponent<Probe>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 9);
    EXPECT_EQ(c->label, "copied");
    // The second key is {2, 3, 0, 0}, so evaluating at 2 must give 3 if the keys came across.
    EXPECT_FLOAT_EQ(c->curve.Evaluate(2.0f), 3.0f);
    EXPECT_EQ(c->mask.value, 6u);
    EXPECT_EQ(c->kind, Kind::Fly);
    EXPECT_EQ(c->points, p->points);
    EXPECT_EQ(c->tuning.note, "t");
    EXPECT_EQ(c->target.get(), copyArm);
    EXPECT_EQ(c->other.get(), outsideProbe);
    ASSERT_EQ(c->list.size(), 4u);
    EXPECT_EQ(c->list[0].get(), copyArm);
    EXPECT_EQ(c->list[1].get(), outside);
    EXPECT_FALSE(c->list[2]);
    EXPECT_EQ(c->list[3].get(), copy);
    ASSERT_EQ(c->levels.size(), 2u);
    EXPECT_EQ(c->levels[0].prefab.get(), copyArm);
    EXPECT_EQ(c->levels[1].prefab.get(), outside);
    // Checks a plain value stored in the same record as a ref, so remapping the ref must not reset
    // its neighbours.
    EXPECT_EQ(c->levels[1].cost, 5);
    auto* copyHiddenProbe = copyHidden->GetComponent<Probe>();
    EXPECT_EQ(engine::Object::Find(c->onClick.target), copyHiddenProbe);
    EXPECT_EQ(c->onClick.method, "Poke");
    EXPECT_FALSE(copyArm->GetComponent<Late>()->enabled());
    // This ref runs from a component on Arm to a component on Arm's child, so remapping must cover
    // components at different depths, not just game objects.
    EXPECT_EQ(copyArm->GetComponent<Early>()->probe.get(), copyHiddenProbe);

    // The original is untouched; the copy woke once it was whole, by execution order; the inactive part did
    // not.
    EXPECT_EQ(p->target.get(), arm);
    EXPECT_EQ(p->list[0].get(), arm);
    // Early has order -5 and Late 10, with Root's probe expected between them, although Arm sits
    // below Root. Late is disabled and still gets its Awake, while the inactive Hidden adds no
    // line.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake Arm early", "Awake Root", "Awake Arm late"}));
    // Awake records whether target was set, so true here means the fields were filled in before
    // Awake ran.
    EXPECT_TRUE(c->targetSetInAwake);
    EXPECT_EQ(copyHiddenProbe->awakeCount, 0);
}

TEST_F(CopyTest, PlacesTheCopyUnderAParentOrAtAWorldPose) {
    GameObject* original = world.CreateObject("Thing");
    original->transform().SetLocalPosition({5, 0, 0});
    original->AddComponent<Probe>();
    GameObject* holder = world.CreateObject("Holder");
    holder->transform().SetLocalPosition({0, 10, 0});

    GameObject* under = engine::Instantiate(*original, &holder->transform());
    EXPECT_EQ(under->transform().parent(), &holder->transform());
    // Local (5, 0, 0) under a holder at (0, 10, 0) gives world (5, 10, 0).
    EXPECT_EQ(under->transform().position(), Vec3(5, 10, 0));  // local pose kept, relative to the parent

    const engine::Quat turn = engine::EulerToQuat({0, 90, 0});
    // Here the position and rotation are in world space even though a parent is given. The
    // holder's offset of 10 in y must not be added, so y stays 2. The comparisons allow 1e-5 for
    // rounding in the conversion.
    GameObject* placed = engine::Instantiate(*original, Vec3(1, 2, 3), turn, &holder->transform());
    EXPECT_NEAR(glm::distance(placed->transform().position(), Vec3(1, 2, 3)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(placed->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);

    // Passing a component copies its whole game object and returns the matching component on the
    // copy.
    Probe* probe = engine::Instantiate(*original->GetComponent<Probe>());
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(&probe->gameObject(), original);
    EXPECT_EQ(probe->gameObject().name(), "Thing");
    // awakeCount is not a reflected field, so the copy starts from 0 and its own single Awake
    // makes it 1, whatever the original had counted.
    EXPECT_EQ(probe->awakeCount, 1);
}

}  // namespace
}  // namespace contenttest
