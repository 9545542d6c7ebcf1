/*
 * Builds the figure's bone hierarchy and writes poses onto it. CreateFigure makes one child object
 * per bone, named from kNames and placed at its rest offset; FigureRig later finds the bones by
 * those same names and applies a pose's rotations and hips height. The two halves meet only
 * through the names, so a hierarchy from elsewhere also works if its objects are named alike.
 */
#include "engine/anim/Figure.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Indexed by the Bone value, so the order must follow that enum.
constexpr std::array<std::string_view, kBoneCount> kNames = {
    "Hips",       "Spine",      "Head",       "UpperArm.L", "LowerArm.L", "UpperArm.R",
    "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R"};

// Depth-first: a child is tested before its own subtree, and the first match wins. An object
// awaiting destruction is not returned, but its children are still searched.
Transform* FindDescendant(Transform& t, std::string_view name) {
    for (Transform* c : t.children()) {
        if (c->gameObject().name() == name && !c->gameObject().destroyRequested()) return c;
        if (Transform* found = FindDescendant(*c, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::string_view BoneName(Bone bone) {
    return kNames[std::size_t(bone)];
}

// Offsets are relative to the parent bone, so the head sits 0.1 + 0.55 = 0.65 above the hips.
Vec3 FigureRest::LocalPosition(Bone bone) {
    switch (bone) {
        case Bone::Hips:
            return {0, hipsHeight, 0};
        case Bone::Spine:
            return {0, 0.1f, 0};
        case Bone::Head:
            return {0, 0.55f, 0};
        case Bone::UpperArmL:
            return {-0.22f, 0.5f, 0};
        case Bone::UpperArmR:
            return {0.22f, 0.5f, 0};
        case Bone::LowerArmL:
        case Bone::LowerArmR:
            return {0, -armSegment, 0};
        case Bone::UpperLegL:
            return {-0.12f, 0, 0};
        case Bone::UpperLegR:
            return {0.12f, 0, 0};
        case Bone::LowerLegL:
        case Bone::LowerLegR:
            return {0, -legSegment, 0};
    }
    return {};
}

FigurePose BlendPoses(const FigurePose& a, const FigurePose& b, float t) {
    t = Clamp01(t);
    FigurePose out;
    for (std::size_t i = 0; i < kBoneCount; ++i) out.rotation[i] = Nlerp(a.rotation[i], b.rotation[i], t);
    out.hipsHeight = Lerp(a.hipsHeight, b.hipsHeight, t);
    return out;
}

void CreateFigure(World& world, Transform& figure) {
    auto make = [&](Bone bone, Transform& parent) -> Transform& {
        GameObject* go = world.CreateChild(std::string(BoneName(bone)), parent);
        go->transform().SetLocalPosition(FigureRest::LocalPosition(bone));
        return go->transform();
    };
    Transform& hips = make(Bone::Hips, figure);
    Transform& spine = make(Bone::Spine, hips);
    make(Bone::Head, spine);
    // The inner call creates the upper arm and returns it as the parent of the lower one.
    make(Bone::LowerArmL, make(Bone::UpperArmL, spine));
    make(Bone::LowerArmR, make(Bone::UpperArmR, spine));
    make(Bone::LowerLegL, make(Bone::UpperLegL, hips));
    make(Bone::LowerLegR, make(Bone::UpperLegR, hips));
}

void FigureRig::Bind(GameObject& figure) {
    for (std::size_t i = 0; i < kBoneCount; ++i) {
        Transform* t = FindDescendant(figure.transform(), kNames[i]);
        // A missing bone is stored as null, which Apply skips, so partial figures can still be
        // posed.
        bones_[i] = t ? &t->gameObject() : nullptr;
    }
    // Set even when bones are missing, so Apply does not repeat the search; call Bind again after
    // the hierarchy changes.
    bound_ = true;
}

std::size_t FigureRig::boundCount() const {
    std::size_t n = 0;
    for (auto& b : bones_)
        if (b) ++n;
    return n;
}

void FigureRig::Apply(GameObject& figure, const FigurePose& pose) {
    // Binding happens on first use and is not repeated for a different `figure`, so keep one rig
    // per figure.
    if (!bound_) Bind(figure);
    for (std::size_t i = 0; i < kBoneCount; ++i) {
        GameObject* bone = bones_[i].get();
        if (!bone) continue;
        Transform& t = bone->transform();
        t.SetLocalRotation(pose.rotation[i]);
        if (Bone(i) == Bone::Hips) {
            // Replaces the height alone, leaving the hips' x and z as they were.
            Vec3 p = t.localPosition();
            p.y = pose.hipsHeight;
            t.SetLocalPosition(p);
        }
    }
}

}  // namespace engine
