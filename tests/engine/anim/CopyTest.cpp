/*
 * Copies an animated figure and checks that the two no longer affect each other. The copy must
 * carry over the controller and the colour, yet drive its own bones. Changes are made to one side
 * after the copy and the other side is then read, since shared state would show only that way.
 */
#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Instantiate.h"

namespace engine::test {
namespace {

class CopyTest : public FigureFixture {
  protected:
    void SetUp() override { RegisterAnimComponents(); }
};

TEST_F(CopyTest, CopiedFigureAnimatesItsOwnBones) {
    GameObject* original = MakeFigure("Unit");
    Animator* a = MakeAnimator("Stickman", original);
    original->AddComponent<Renderer>()->color = Color{0, 1, 0, 1};
    a->SetTrigger("Run");
    Step(20);

    GameObject* copy = Instantiate(*original);
    ASSERT_NE(copy, nullptr);
    auto* ca = copy->GetComponent<Animator>();
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->controller, "Stickman");
    // The original is recoloured after the copy was made. The copy still shows green, so the two
    // do not share an instance colour.
    original->GetComponent<Renderer>()->SetMaterialColor(Color{0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(copy->GetComponent<Renderer>()->materialColor(), Color(0, 1, 0, 1));

    // With its own animator off, nothing but the copy could still move the original's bones.
    a->SetEnabled(false);
    const BoneSnapshot held = Snapshot(original);
    ca->SetTrigger("Dance");
    // Half a second is well past the cross-over, so the copy's pose can be compared with the plain
    // Dance sample.
    Step(30);
    EXPECT_EQ(ca->currentState(), "Dance");
    EXPECT_EQ(Snapshot(original).rotation, held.rotation) << "the copy drove the original's bones";
    EXPECT_LT(MaxRotationDifference(ca->pose(), FindClip("Dance")->sample(ca->stateTime())), 1e-6f);
    EXPECT_EQ(Bone(copy, engine::Bone::Head).localRotation(), ca->pose()[engine::Bone::Head]);
}

}  // namespace
}  // namespace engine::test
