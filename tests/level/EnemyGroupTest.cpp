// Enemy groups: sizing from the crowd, the fight's start and end, and contacts between enemies and units.
#include <gtest/gtest.h>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/anim/Renderer.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "level/SmartEnemyGroup.h"
#include "tests/level/LevelFixture.h"

namespace skycrowd {
namespace {

using engine::Vec3;

// Builds enemy groups beside a crowd and checks how many enemies a group keeps, when its fight
// starts and ends, and who dies on contact. MakeGroup places enemies and lists them in a sizer,
// which waits for the crowd's first count change before handing the chosen ones to the group.
// Tests therefore make the group, run a frame so that the sizer is listening, and only then add
// units. Fight events are counted in the Group record, with the time of the last ending kept for
// the timing checks.
class EnemyGroupTest : public test::LevelFixture {
  protected:
    void SetUp() override {
        LevelFixture::SetUp();
        StartLevel();
    }

    Enemy* MakeEnemy(const std::string& name, Vec3 position, engine::Transform* parent = nullptr) {
        world->BeginBatch();
        engine::GameObject* go = Make(name, position, parent);
        auto* agent = go->AddComponent<engine::NavAgent>();
        // The agent starts disabled, which lets the fight test show that starting a fight is what
        // enables it.
        agent->SetEnabled(false);
        auto* body = go->AddComponent<engine::CapsuleCollider>();
        body->radius = 0.3f;
        body->height = 1.8f;
        // Half of the height of 1.8, so the capsule stands on the object's origin instead of being
        // sunk halfway below it.
        body->center = {0.0f, 0.9f, 0.0f};
        auto* enemy = go->AddComponent<Enemy>();
        enemy->agent = agent;
        enemy->mesh = go->AddComponent<engine::Renderer>();
        world->EndBatch();
        return enemy;
    }

    struct Group {
        EnemyGroup* group = nullptr;
        SmartEnemyGroup* smart = nullptr;
        std::vector<Enemy*> placed;
        int ended = 0;
        int started = 0;
        double endedAt = -1;
    };
    /// A group at z 50 with `placed` enemies (a null entry where `holes` says) and its sizer.
    std::unique_ptr<Group> MakeGroup(int placed, std::vector<int> holes = {}) {
        // The callbacks below keep this record's address, so it lives on the heap and stays put
        // when the pointer is returned.
        auto g = std::make_unique<Group>();
        engine::GameObject* root = Make("Group", {0, 0, 50});
        auto* volume = root->AddComponent<engine::BoxCollider>();
        volume->isTrigger = true;
        g->group = root->AddComponent<EnemyGroup>();
        g->group->TriggerCollider = volume;
        g->smart = Make("Sizer")->AddComponent<SmartEnemyGroup>();
        g->smart->enemyGroup = g->group;
        for (int i = 0; i < placed; ++i) {
            // The enemies are not children of the group's root. They can reach the group only
            // through the sizer's list.
            Enemy* e = MakeEnemy("Enemy " + std::to_string(i), {float(i), 0, 55});
            g->placed.push_back(e);
            const bool hole = std::find(holes.begin(), holes.end(), i) != holes.end();
            // For a hole the enemy is still created and kept in `placed`, but the list gets a null
            // entry in its position. Indices in both lists therefore stay aligned.
            g->smart->enemies.emplace_back(hole ? nullptr : e);
        }
        Group* raw = g.get();
        g->group->OnFightEnded.Add({raw, nullptr}, [this, raw] {
            ++raw->ended;
            raw->endedAt = Now();
        });
        g->group->OnFightStarted.Add({raw, nullptr}, [raw] { ++raw->started; });
        return g;
    }
    std::vector<Stickman*> Units(int count, float z = 0.0f) {
        std::vector<Stickman*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(MakeUnit("Unit " + std::to_string(i), {float(i), 0, z}));
        return out;
    }
};

TEST_F(EnemyGroupTest, GroupSizeIsFixedAtTheFirstCountChange) {
    struct Case {
        const char* what;
        bool calculate;
        // With calculate set, the size is multiplier * (crowd - maxStickmans); otherwise it is
        // willCome - willLeave and the crowd does not matter.
        int maxStickmans, multiplier, willCome, willLeave;
        int crowd, placed;
        std::vector<int> holes;
        std::vector<int> chosen;  // indices of the placed enemies that are used
    };
    auto first = [](int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(i);
        return v;
    };
    // The size is capped by the number placed: 2 * (10 - 3) = 14 out of 16 gives 14, but out of 12
    // gives 12. Negative results mean no enemies, as with 3 * (2 - 5) = -9 or 2 - 5 = -3. An empty
    // entry uses up a place: a size of 3 with a hole at index 1 gives enemies 0 and 2, and enemy 3
    // is not taken instead.
    const std::vector<Case> cases = {
        {"computed 2 x (10 - 3), more placed", true, 3, 2, 5, 3, 10, 16, {}, first(14)},
        {"computed 2 x (10 - 3), 12 placed", true, 3, 2, 5, 3, 10, 12, {}, first(12)},
        {"computed, crowd of 1 with max 1", true, 1, 1, 5, 3, 1, 4, {}, {}},
        {"computed, crowd below max", true, 5, 3, 5, 3, 2, 4, {}, {}},
        {"fixed 2 - 5", false, 1, 1, 2, 5, 10, 4, {}, {}},
        {"fixed defaults 5 - 3", false, 1, 1, 5, 3, 10, 4, {}, {0, 1}},
        {"an empty entry is left out", false, 1, 1, 3, 0, 10, 4, {1}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The crowd starts empty so that adding the units below is its first count change.
        CrowdHart* crowd = MakeCrowd({});
        auto g = MakeGroup(c.placed, c.holes);
        g->smart->CalculateCount = c.calculate;
        g->smart->MaxStickmans = c.maxStickmans;
        g->smart->StickmansMultiplierBeforeCollision = c.multiplier;
        g->smart->StickmansWillCome = c.willCome;
        g->smart->StickmansWillLeave = c.willLeave;
        for (Enemy* e : g->placed) EXPECT_FALSE(e->gameObject().activeSelf()) << "hidden until chosen";
        Step(1);  // the sizer subscribes on its first frame

        crowd->AddNewStickmans(Units(c.crowd));
        Step(1);
        ASSERT_EQ(g->group->Enemies().size(), c.chosen.size());
        for (std::size_t k = 0; k < c.chosen.size(); ++k) {
            Enemy* e = g->group->Enemies()[k].get();
            ASSERT_EQ(e, g->placed[std::size_t(c.chosen[k])]) << "chosen in placing order";
            EXPECT_TRUE(e->gameObject().activeSelf());
        }
        int alive = 0;
        for (const auto& e : g->smart->enemies) alive += e ? 1 : 0;
        EXPECT_EQ(alive, int(c.chosen.size())) << "the others are destroyed";
        // The sizer's list shrinks to the chosen enemies, so the empty entry is dropped from it as
        // well.
        EXPECT_EQ(g->smart->enemies.size(), c.chosen.size());

        // Gates and deaths later change nothing.
        for (int k = 0; k < 3 && crowd->Count() > 1; ++k) crowd->Stickmen()[0]->Die();
        // In the first case three deaths and five arrivals make 12 units. Sizing again would ask
        // for 2 * (12 - 3) = 18, but the group must keep its 14.
        crowd->AddNewStickmans(Units(5, 10.0f));
        Step(1);
        EXPECT_EQ(g->group->Enemies().size(), c.chosen.size());

        // Each case needs a crowd of its own, so the old one and its units are removed. The
        // crowd's list is still read after Destroy, which relies on the removal waiting for the
        // step below.
        world->Destroy(&crowd->gameObject());
        for (const auto& u : crowd->Stickmen()) world->Destroy(&u->gameObject());
        Step(1);
    }
}

TEST_F(EnemyGroupTest, GroupTakesTheEnemiesUnderItOnCreation) {
    // The group is added before its enemies exist. The batch delays its search for children until
    // the whole tree is built.
    world->BeginBatch();
    engine::GameObject* root = Make("Group", {0, 0, 50});
    auto* group = root->AddComponent<EnemyGroup>();
    Enemy* a = MakeEnemy("A", {0, 0, 51}, &root->transform());
    engine::GameObject* hidden = Make("Hidden", {0, 0, 52}, &root->transform());
    hidden->SetActive(false);
    MakeEnemy("Under hidden", {0, 0, 52}, &hidden->transform());
    Enemy* b = MakeEnemy("B", {0, 0, 53}, &root->transform());
    world->EndBatch();
    // Enemies under an inactive object are left out, and the others keep the order in which they
    // were added. No step is needed before reading them.
    ASSERT_EQ(group->Enemies().size(), 2u);
    EXPECT_EQ(group->Enemies()[0].get(), a);
    EXPECT_EQ(group->Enemies()[1].get(), b);
    EXPECT_EQ(group->TriggerType(), TriggerType::Enemy);
}

TEST_F(EnemyGroupTest, EmptyGroupEndsItsFightATenthOfASecondAfterItStarts) {
    CrowdHart* crowd = MakeCrowd({});
    auto g = MakeGroup(3);
    g->smart->CalculateCount = true;  // crowd 1, MaxStickmans 1: no enemy
    Step(1);
    crowd->AddNewStickmans(Units(1, 45.0f));
    Step(1);
    ASSERT_TRUE(g->group->Enemies().empty());

    const double start = Now();
    crowd->StartFight(g->group);  // what the unit that enters the volume does
    EXPECT_FALSE(g->group->TriggerCollider->enabled()) << "the fight starts once";
    EXPECT_EQ(g->started, 1);
    ASSERT_TRUE(StepUntil([&] { return g->ended > 0; }, 30));
    EXPECT_GE(g->endedAt - start, 0.1 - 1e-6);
    // The end can be noticed only on a frame, so it may come up to one kDt after the tenth of a
    // second. The 1e-6 absorbs rounding in the clock.
    EXPECT_LT(g->endedAt - start, 0.1 + kDt + 1e-6);
    Step(30);
    EXPECT_EQ(g->ended, 1) << "nothing restarts the routine";
}

TEST_F(EnemyGroupTest, UnitsEnteringTheVolumeTogetherStartOneFight) {
    CrowdHart* crowd = MakeCrowd({});
    auto g = MakeGroup(3);
    Step(1);
    crowd->AddNewStickmans(Units(3, 0.0f));
    crowd->FindFirstZStickman();
    Step(1);
    // The sizer's defaults of 5 - 3 choose two of the three placed enemies.
    ASSERT_EQ(g->group->Enemies().size(), 2u);
    // Both units are moved in before the same step, so two entries compete to start the fight. The
    // first must switch the trigger off before the second can count.
    crowd->Stickmen()[0]->transform().SetPosition({-0.3f, 0, 50});
    crowd->Stickmen()[1]->transform().SetPosition({0.3f, 0, 50});
    Step(1);
    EXPECT_EQ(g->started, 1);
    EXPECT_FALSE(g->group->TriggerCollider->enabled());
    for (const auto& u : crowd->Stickmen())
        EXPECT_TRUE(u->InFight()) << "every unit joins, not only those inside";
    // The third unit enters later, when the trigger is already disabled, and must not start the
    // fight again.
    crowd->Stickmen()[2]->transform().SetPosition({0, 0, 50});
    Step(2);
    EXPECT_EQ(g->started, 1);
}

TEST_F(EnemyGroupTest, FightEndsAfterTheLastEnemyDiesAndAnEmptyCrowdStopsTheChase) {
    CrowdHart* crowd = MakeCrowd({});
    auto g = MakeGroup(2);
    // 2 - 0 keeps both placed enemies, so one can die while the other holds the fight open.
    g->smart->StickmansWillCome = 2;
    g->smart->StickmansWillLeave = 0;
    Step(1);
    crowd->AddNewStickmans(Units(2, 45.0f));
    crowd->FindFirstZStickman();
    Step(1);
    ASSERT_EQ(g->group->Enemies().size(), 2u);
    Enemy* a = g->group->Enemies()[0].get();
    Enemy* b = g->group->Enemies()[1].get();

    g->group->StartFight();
    EXPECT_TRUE(a->Agent()->enabled()) << "StartFly enables the agents";
    Step(12);
    a->Die();
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(a->Agent()->enabled());
    Step(12);
    EXPECT_EQ(g->ended, 0) << "one enemy still lives";

    // The loop runs over a copy because a dying unit leaves the crowd's own list, which would
    // upset the iteration.
    for (const auto& u : std::vector<engine::Ref<Stickman>>(crowd->Stickmen())) u->Die();
    Step(7);
    EXPECT_FALSE(b->Agent()->enabled()) << "with no front unit the enemies stop";
    EXPECT_EQ(g->ended, 0) << "an enemy without a target is still alive";
    const double death = Now();
    b->Die();
    ASSERT_TRUE(StepUntil([&] { return g->ended > 0; }, 30));
    // The fight notices the last death with a delay, so the end is allowed up to 0.2 seconds plus
    // one frame after it.
    EXPECT_LE(g->endedAt - death, 0.2 + kDt);
}

TEST_F(EnemyGroupTest, OneContactCostsOneUnitAndOneEnemy) {
    auto g = MakeGroup(2);
    g->smart->StickmansWillCome = 2;
    g->smart->StickmansWillLeave = 0;
    CrowdHart* crowd = MakeCrowd({});
    Step(1);
    std::vector<Stickman*> units = Units(4, 0.0f);
    crowd->AddNewStickmans(units);
    Step(1);
    Enemy* lone = g->group->Enemies()[0].get();
    Enemy* crowded = g->group->Enemies()[1].get();
    const Vec3 at = lone->transform().position();
    // The second enemy moves 10 units further along z, so the two collisions below cannot touch
    // each other's bodies.
    const Vec3 at2 = crowded->transform().position() + Vec3(0, 0, 10);
    crowded->transform().SetPosition(at2);
    Step(2);

    // One unit into one enemy; two units into the other in the same step.
    units[0]->transform().SetPosition(at);
    // The two units stand 0.2 to either side of an enemy of radius 0.3, so both touch it in a
    // single step.
    units[1]->transform().SetPosition(at2 + Vec3(0.2f, 0, 0));
    units[2]->transform().SetPosition(at2 + Vec3(-0.2f, 0, 0));
    Step(1);
    EXPECT_FALSE(lone->IsAlive());
    EXPECT_FALSE(units[0]->IsAlive);
    EXPECT_FALSE(crowded->IsAlive());
    // Exactly one of the two survives. Which one depends on the order in which the contacts are
    // handled, so the test does not name it.
    EXPECT_NE(units[1]->IsAlive, units[2]->IsAlive) << "the second touch finds the enemy dead";
    EXPECT_TRUE(units[3]->IsAlive);
    // Of four units, one died on each enemy.
    EXPECT_EQ(crowd->Count(), 2);
    EXPECT_EQ(lone->mesh->materialColor(), engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(lone->enabled());

    // A dead enemy is harmless; it shrinks after its delay and then goes.
    units[3]->transform().SetPosition(at);
    Step(1);
    EXPECT_TRUE(units[3]->IsAlive);
    engine::Ref<engine::GameObject> body(&lone->gameObject());
    // The delay and the shrink time are turned into whole frames, cut off downwards; three more
    // frames cover the lost fraction and the removal itself.
    Step(int((lone->scaleDelay + lone->scaleLengh) / kDt) + 3);
    EXPECT_FALSE(body) << "destroyed once the shrink ends";
}

}  // namespace
}  // namespace skycrowd
