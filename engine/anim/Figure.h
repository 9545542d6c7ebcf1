#pragma once
// The stick figure that every procedural clip poses: bone names, the rest pose, and the rig that finds
// the bones under an object and writes poses to them.
//
// Skeleton: scene objects found by name anywhere under the figure's object (depth first, first match;
// the nesting below is the one CreateFigure builds and the one the rest offsets assume):
//
//   <figure>                      the object with the Animator / Animation
//     Hips          (0, 1, 0)     pelvis; clips write its local rotation and its local y (height)
//       Spine       (0, 0.1, 0)   points up, 0.5 long
//         Head      (0, 0.55, 0)
//         UpperArm.L (-0.22, 0.5, 0)   hangs down, 0.3 long; LowerArm.L (0, -0.3, 0) below it, 0.3 long
//         UpperArm.R ( 0.22, 0.5, 0)   likewise on the right (+x)
//       UpperLeg.L  (-0.12, 0, 0)      hangs down, 0.5 long; LowerLeg.L (0, -0.5, 0), foot 0.5 below it
//       UpperLeg.R  ( 0.12, 0, 0)      likewise
//
// Units: figure units (metres before the figure object's scale). The figure faces +z, up is +y, its
// right is +x. In the rest pose every bone's local rotation is identity: spine up, arms down at the sides,
// legs straight down, feet on the figure's ground (local y 0). A pose is given relative to that rest pose.
#include <array>
#include <cstddef>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class World;

enum class Bone {
    Hips,
    Spine,
    Head,
    UpperArmL,
    LowerArmL,
    UpperArmR,
    LowerArmR,
    UpperLegL,
    LowerLegL,
    UpperLegR,
    LowerLegR
};
inline constexpr std::size_t kBoneCount = 11;

/// The scene-object name of a bone ("Hips", "UpperArm.L", ...).
std::string_view BoneName(Bone bone);

/// Rest-pose facts (figure units).
struct FigureRest {
    static constexpr float hipsHeight = 1.0f;
    static constexpr float legSegment = 0.5f;  // upper and lower leg each
    static constexpr float armSegment = 0.3f;  // upper and lower arm each
    /// Local position of a bone under its parent in the rest pose.
    static Vec3 LocalPosition(Bone bone);
};

/// Local rotations relative to the rest pose, one per bone, and the hips' local height.
struct FigurePose {
    std::array<Quat, kBoneCount> rotation;
    float hipsHeight = FigureRest::hipsHeight;

    FigurePose() { rotation.fill(kIdentity); }
    Quat& operator[](Bone b) { return rotation[std::size_t(b)]; }
    const Quat& operator[](Bone b) const { return rotation[std::size_t(b)]; }
    /// Sets a bone from Euler degrees (EulerToQuat order).
    void Set(Bone b, Vec3 degrees) { rotation[std::size_t(b)] = EulerToQuat(degrees); }
};

/// Per-bone normalised blend, hips height linear; t in 0..1 (0 gives a).
FigurePose BlendPoses(const FigurePose& a, const FigurePose& b, float t);

/// Builds the documented skeleton under `figure` in the rest pose (for tests and figures made in code).
void CreateFigure(World& world, Transform& figure);

/// Finds a figure's bones and writes poses to them. Bones are looked up once, on the first Apply after
/// construction or Rebind; a bone that is missing then, or destroyed later, is skipped.
class FigureRig {
  public:
    /// Forgets the bones; the next Apply looks them up again under `figure`.
    void Rebind() { bound_ = false; }
    /// Writes the pose: each bone's local rotation, and the Hips' local y (x and z stay as authored).
    void Apply(GameObject& figure, const FigurePose& pose);
    /// Number of bones found at the last lookup.
    std::size_t boundCount() const;

  private:
    void Bind(GameObject& figure);
    std::array<Ref<GameObject>, kBoneCount> bones_;
    bool bound_ = false;
};

}  // namespace engine
