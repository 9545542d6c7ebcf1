#pragma once
// Aligner: turns its object (a figure's body, below the object its agent moves) to face the way the agent
// moves, restricted by a mode that works on the rotation quaternion's components, not on angles.
//
// Runs in LateUpdate, after navigation has written the agent's velocity for the frame.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class NavAgent;
}

namespace skycrowd {

class Aligner : public engine::Component {
  public:
    ENGINE_COMPONENT(Aligner)
    bool LateUpdateOnlyDrawn() const override { return true; }

    /// What each frame's alignment keeps of the rotation's (x, y, z, w) before normalising.
    enum class AlighType {
        ZX,     // x, z zeroed: yaw only
        ZY,     // y, z zeroed: pitch only
        subZY,  // y set to 180, z zeroed: a half turn about the vertical with a trace of pitch
        YX,     // x, y zeroed: roll only
        All,    // the rest: no restriction
        LocalZX,
        LocalZY,
        LocalYX,
        LocalAll  // as a forceAlign argument: the identity
    };

    /// Scene: the current mode; the units change it at run time.
    AlighType alighType = AlighType::ZX;
    /// Scene: whose velocity gives the facing; when empty, the first agent on this object or its
    /// ancestors, looked up on creation.
    engine::Ref<engine::NavAgent> agent;
    /// Scene: turning rate with lerpRotation, 1/s. [Limit: >= 0]
    float Sensetivity = 5.0f;
    /// Scene: weight of the vertical velocity in the facing direction.
    float rotationFactor = 2.5f;
    /// Scene: turn gradually instead of at once.
    bool lerpRotation = false;

    void Reflect(engine::Fields& fields) override;
    void Awake() override;
    void LateUpdate() override;

    /// Sets the world rotation once from the current one (r) and the parent's (P), as (x, y, z, w):
    /// ZX (0, P.y, r.z, r.w); ZY (P.x, r.y, 0, r.w); YX (r.x, 0, P.z, r.w); LocalAll the identity;
    /// any other mode changes nothing.
    void forceAlign(AlighType type);

    /// The facing the body turns to; the identity until the agent first moves.
    engine::Quat targetRotation() const { return TargetRotation; }

    /// `q` with the mode applied to its components, normalised (the identity when nothing is left).
    static engine::Quat Restrict(engine::Quat q, AlighType type);

  private:
    engine::Quat TargetRotation = engine::kIdentity;
};

}  // namespace skycrowd
