#include "crowd/Aligner.h"

#include "engine/content/Fields.h"
#include "engine/nav/NavAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace skycrowd {

using engine::Quat;
using engine::Vec3;
using engine::Vec4;

namespace {

// Below this squared speed the agent counts as standing: its direction is noise.
constexpr float kMinSqrSpeed = 0.0001f;

}  // namespace

void Aligner::Reflect(engine::Fields& f) {
    f.Enum("alighType", alighType,
           {{"ZX", AlighType::ZX},
            {"ZY", AlighType::ZY},
            {"subZY", AlighType::subZY},
            {"YX", AlighType::YX},
            {"All", AlighType::All},
            {"LocalZX", AlighType::LocalZX},
            {"LocalZY", AlighType::LocalZY},
            {"LocalYX", AlighType::LocalYX},
            {"LocalAll", AlighType::LocalAll}});
    f.Field("agent", agent);
    f.Field("Sensetivity", Sensetivity);
    f.Field("rotationFactor", rotationFactor);
    f.Field("lerpRotation", lerpRotation);
}

void Aligner::Awake() {
    if (!agent) agent = gameObject().GetComponentInParent<engine::NavAgent>();
}

Quat Aligner::Restrict(Quat q, AlighType type) {
    Vec4 c = engine::QuatXYZW(q);
    switch (type) {
        case AlighType::ZX:
            c.x = 0.0f;
            c.z = 0.0f;
            break;
        case AlighType::ZY:
            c.y = 0.0f;
            c.z = 0.0f;
            break;
        case AlighType::subZY:
            // A component, not an angle: normalising leaves mostly a half turn about y.
            c.y = 180.0f;
            c.z = 0.0f;
            break;
        case AlighType::YX:
            c.x = 0.0f;
            c.y = 0.0f;
            break;
        default:
            break;
    }
    return engine::NormalizeSafe(engine::QuatFromXYZW(c));
}

void Aligner::LateUpdate() {
    // The body's facing only shows (the figure's collider and agent are on its root): a world nobody
    // draws skips it, and with it the re-posing of every bone under the body.
    if (!world().drawn()) return;
    const float dt = world().deltaTime();
    Vec3 v(0.0f);
    if (engine::NavAgent* a = agent.get()) v = a->velocity();
    v.y *= rotationFactor;  // climbing and diving tilt the body more than the motion alone
    const bool moving = glm::dot(v, v) > kMinSqrSpeed;

    if (moving && dt > 0.0f) TargetRotation = engine::LookRotation(v, Vec3(0, 1, 0));

    Quat q = TargetRotation;
    if (lerpRotation && moving)
        q = engine::Nlerp(transform().rotation(), TargetRotation, engine::Clamp01(dt * Sensetivity));

    transform().SetRotation(Restrict(q, alighType));
}

void Aligner::forceAlign(AlighType type) {
    const Vec4 r = engine::QuatXYZW(transform().rotation());
    const engine::Transform* parent = transform().parent();
    const Vec4 p = engine::QuatXYZW(parent ? parent->rotation() : engine::kIdentity);
    Vec4 out = r;
    switch (type) {
        case AlighType::ZX:
            out = {0.0f, p.y, r.z, r.w};
            break;
        case AlighType::ZY:
            out = {p.x, r.y, 0.0f, r.w};
            break;
        case AlighType::YX:
            out = {r.x, 0.0f, p.z, r.w};
            break;
        case AlighType::LocalAll:
            out = engine::QuatXYZW(engine::kIdentity);
            break;
        default:
            return;
    }
    transform().SetRotation(engine::NormalizeSafe(engine::QuatFromXYZW(out)));
}

}  // namespace skycrowd
