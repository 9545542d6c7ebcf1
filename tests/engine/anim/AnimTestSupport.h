/*
 * Finds bones by name under a figure's root and reads their transforms, so tests can compare poses
 * as they stand in the scene. The fixture owns the world. A test builds a figure, attaches an
 * animator with a controller, steps the world and then reads bones, snapshots or foot positions.
 * Snapshots hold copies, so one taken before a step can be compared with one taken after it.
 */
#pragma once
// A stick figure with an Animator in a headless world, stepped at 60 frames per second.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Figure.h"
#include "engine/scene/World.h"

namespace engine::test {

// Searches depth first and returns the first match. The root's own name is not tested, so a figure
// named like a bone is not mistaken for one.
inline Transform* FindBone(Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) return c;
        if (Transform* t = FindBone(*c, name)) return t;
    }
    return nullptr;
}

struct BoneSnapshot {
    std::array<Quat, kBoneCount> rotation;
    Vec3 hipsPosition;
};

class FigureFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    World world;

    GameObject* MakeFigure(const std::string& name = "Figure") {
        GameObject* go = world.CreateObject(name);
        CreateFigure(world, go->transform());
        return go;
    }
    Animator* MakeAnimator(const std::string& controller, GameObject* figure = nullptr) {
        if (!figure) figure = MakeFigure();
        auto* a = figure->AddComponent<Animator>();
        EXPECT_TRUE(a->SetController(controller)) << controller;
        return a;
    }
    void Step(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Step(dt);
    }
    static Transform& Bone(GameObject* figure, engine::Bone b) {
        Transform* t = FindBone(figure->transform(), BoneName(b));
        EXPECT_NE(t, nullptr) << BoneName(b);
        return *t;
    }
    static BoneSnapshot Snapshot(GameObject* figure) {
        BoneSnapshot s;
        for (std::size_t i = 0; i < kBoneCount; ++i)
            s.rotation[i] = Bone(figure, engine::Bone(i)).localRotation();
        s.hipsPosition = Bone(figure, engine::Bone::Hips).localPosition();
        return s;
    }
    /// World position of a foot: the far end of the lower leg.
    static Vec3 Foot(GameObject* figure, engine::Bone lowerLeg) {
        return Bone(figure, lowerLeg).TransformPoint(Vec3(0, -FigureRest::legSegment, 0));
    }
};

// Both q and -q describe the same rotation, hence the absolute value of the dot product. Equal
// rotations give 0; two that are 90 degrees apart have a dot of cos 45 = 0.707 and give about
// 0.29.
inline float MaxRotationDifference(const FigurePose& a, const FigurePose& b) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < kBoneCount; ++i)
        worst = std::max(worst, 1.0f - std::abs(glm::dot(a.rotation[i], b.rotation[i])));
    return worst;
}

}  // namespace engine::test
