// What a drawing component keeps in the world's Drawables over its life: registered while enabled on an
// active object, updated in place, gone when disabled, deactivated or destroyed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Figure.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class DrawablesTest : public ::testing::Test {
  protected:
    World world;
    // Bound to `world`, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    Drawables& drawn = Drawables::Of(world);
    // The proxy whose transform is `go`'s, or null.
    const Drawable* ProxyOf(const GameObject* go) const {
        // Proxies are matched by the address of their transform. The result points into the list
        // itself, so the tests ask again after each change instead of keeping it.
        for (const Drawable& d : drawn.all())
            if (d.transform == &go->transform()) return &d;
        return nullptr;
    }
};

// Each row pairs one way of switching the renderer off with its reverse. All three must act at
// once, as no frame is stepped between a switch and its checks.
TEST_F(DrawablesTest, RendererIsListedExactlyWhileEnabledOnAnActiveObject) {
    struct Case {
        const char* what;
        std::function<void(World&, GameObject&parent, GameObject&go, Renderer&r)> off, on;
    };
    const Case cases[] = {
        {"component disabled", [](World&, GameObject&, GameObject&, Renderer& r) { r.SetEnabled(false); },
         [](World&, GameObject&, GameObject&, Renderer& r) { r.SetEnabled(true); }},
        {"object deactivated", [](World&, GameObject&, GameObject& go, Renderer&) { go.SetActive(false); },
         [](World&, GameObject&, GameObject& go, Renderer&) { go.SetActive(true); }},
        {"parent deactivated", [](World&, GameObject& p, GameObject&, Renderer&) { p.SetActive(false); },
         [](World&, GameObject& p, GameObject&, Renderer&) { p.SetActive(true); }},
    };
    for (const Case& c : cases) {
        GameObject* parent = world.CreateObject("Parent");
        GameObject* go = world.CreateObject("Thing");
        go->transform().SetParent(&parent->transform());
        auto* r = go->AddComponent<Renderer>();
        r->mesh = "sphere";
        // `mesh` is a plain field, so writing it does not reach the proxy until Refresh; the
        // setters below need no such call.
        r->Refresh();
        r->SetMaterialColor({1, 0, 0, 1});
        r->SetLocal(glm::scale(Mat4(1.0f), Vec3(2.0f)));
        r->SetFloor(0.5f, 0.25f);
        ASSERT_NE(ProxyOf(go), nullptr) << c.what;
        // Kept from before the switch, to show that the old id finds nothing once the proxy is
        // gone.
        const DrawableId first = r->drawable();

        c.off(world, *parent, *go, *r);
        EXPECT_EQ(ProxyOf(go), nullptr) << c.what;
        EXPECT_FALSE(r->drawable()) << c.what;
        EXPECT_EQ(drawn.Find(first), nullptr) << c.what;

        // Back again with everything the owner had set.
        c.on(world, *parent, *go, *r);
        const Drawable* d = ProxyOf(go);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->mesh, "sphere") << c.what;
        EXPECT_EQ(d->color, Color(1, 0, 0, 1)) << c.what;
        EXPECT_EQ(d->local, glm::scale(Mat4(1.0f), Vec3(2.0f))) << c.what;
        EXPECT_TRUE(d->floor && d->floorTop == 0.5f && d->floorHalf == 0.25f) << c.what;
        // Destroying the parent takes its child along, but only at the end of a frame. The step
        // completes it, so that each row starts from an empty list.
        world.Destroy(parent);
        world.Step(kFrame);
    }
    EXPECT_TRUE(drawn.all().empty());
}

TEST_F(DrawablesTest, ChangesReachTheProxyAtOnceAndDestroyedOnesAreGoneForGood) {
    GameObject* go = world.CreateObject("Coin");
    auto* r = go->AddComponent<Renderer>();
    r->color = {0.2f, 0.4f, 0.6f, 1};
    // Pushes the renderer's own `color` to the proxy, in place of a colour given through
    // SetMaterialColor.
    r->ResetMaterialColor();
    EXPECT_EQ(ProxyOf(go)->color, Color(0.2f, 0.4f, 0.6f, 1));
    // Nothing is refreshed after the move: the proxy points to the transform, so column 3 of its
    // matrix already holds the new position.
    go->transform().SetPosition({1, 2, 3});
    EXPECT_EQ(Vec3(ProxyOf(go)->transform->localToWorld()[3]), Vec3(1, 2, 3))
        << "the pose is read, not copied";
    r->SetShape(DrawShape::Figure);
    EXPECT_EQ(ProxyOf(go)->shape, DrawShape::Figure);
    r->visible = false;
    r->Refresh();
    EXPECT_FALSE(ProxyOf(go)->visible);

    // Copied now, because the renderer that holds it no longer exists after the step below.
    const DrawableId id = r->drawable();
    world.Destroy(go);
    EXPECT_NE(drawn.Find(id), nullptr) << "destruction takes effect at the end of the frame";
    world.Step(kFrame);
    EXPECT_EQ(drawn.Find(id), nullptr);
    EXPECT_TRUE(drawn.all().empty());
    // A new drawable takes the freed slot; the old id still finds nothing.
    GameObject* other = world.CreateObject("Other");
    other->AddComponent<Renderer>();
    EXPECT_EQ(drawn.Find(id), nullptr);
    ASSERT_EQ(drawn.all().size(), 1u);
    EXPECT_EQ(drawn.all()[0].transform, &other->transform());
}

TEST_F(DrawablesTest, RemovingOneLeavesEveryOtherProxyWithItsOwner) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 6; ++i) {
        objects.push_back(world.CreateObject("R" + std::to_string(i)));
        // The red channel carries the object's index, so a proxy that ended up with the wrong
        // owner shows in its colour.
        objects.back()->AddComponent<Renderer>()->SetMaterialColor({float(i), 0, 0, 1});
    }
    // The first, one from the middle and the last are taken out, since closing the gap in a list
    // may go wrong differently at each of these places.
    for (int i : {0, 3, 5}) objects[std::size_t(i)]->SetActive(false);
    ASSERT_EQ(drawn.all().size(), 3u);
    for (int i : {1, 2, 4}) {
        const Drawable* d = ProxyOf(objects[std::size_t(i)]);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->color.r, float(i));
        // Looking up by id and searching by transform must lead to the same element, so the ids of
        // the remaining renderers have to survive the removals of the others.
        EXPECT_EQ(drawn.Find(objects[std::size_t(i)]->GetComponent<Renderer>()->drawable()), d) << i;
    }
}

TEST_F(DrawablesTest, TrailsAndEffectsAreListedWhileEnabled) {
    GameObject* go = world.CreateObject("Unit");
    auto* trail = go->AddComponent<Trail>();
    auto* fx = go->AddComponent<ParticleEffect>();
    // The lists hold component pointers, so being listed is a matter of identity, whatever the
    // component's settings.
    const auto listed = [](const Drawables::List& list, const Component* c) {
        return std::find(list.items.begin(), list.items.end(), c) != list.items.end();
    };
    EXPECT_TRUE(listed(drawn.trails, trail));
    EXPECT_TRUE(listed(drawn.effects, fx));
    // Deactivating the object takes out both components. Disabling the effect alone, further down,
    // must leave the trail listed.
    go->SetActive(false);
    EXPECT_FALSE(listed(drawn.trails, trail));
    EXPECT_FALSE(listed(drawn.effects, fx));
    go->SetActive(true);
    fx->SetEnabled(false);
    EXPECT_TRUE(listed(drawn.trails, trail));
    EXPECT_FALSE(listed(drawn.effects, fx));
    world.Destroy(go);
    world.Step(kFrame);
    EXPECT_TRUE(drawn.trails.items.empty());
    EXPECT_TRUE(drawn.effects.items.empty());
}

TEST_F(DrawablesTest, AnimatorMakesTheBodyThatHoldsItsBonesDrawAsAFigure) {
    GameObject* root = world.CreateObject("Figure");
    GameObject* body = world.CreateObject("Body");
    body->transform().SetParent(&root->transform());
    auto* bodyRenderer = body->AddComponent<Renderer>();
    // The bones are made before the animator is added, and the shapes are checked without a frame
    // in between, so the animator has to find them as it is added.
    CreateFigure(world, body->transform());
    GameObject* prop = world.CreateObject("Prop");  // a child without bones keeps its mesh
    prop->transform().SetParent(&root->transform());
    auto* propRenderer = prop->AddComponent<Renderer>();
    root->AddComponent<Animator>();
    EXPECT_EQ(bodyRenderer->shape(), DrawShape::Figure);
    EXPECT_EQ(ProxyOf(body)->shape, DrawShape::Figure);
    // The prop hangs under the same root as the body, so being below an animator is not enough to
    // change a renderer's shape.
    EXPECT_EQ(propRenderer->shape(), DrawShape::Mesh);
}

}  // namespace
}  // namespace engine
