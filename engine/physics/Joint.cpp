/*
 * Registers joints with the PhysicsSystem while they are enabled; the Bullet constraint is built
 * later, in the system's sync, once the bodies it needs are in the world.
 */
#include "engine/physics/Joint.h"

#include "engine/content/Fields.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace engine {

Joint::~Joint() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

void Joint::Reflect(Fields& f) {
    f.Field("connectedBody", connectedBody);
    f.Field("anchor", anchor);
}

void Joint::OnEnable() {
    PhysicsSystem::Of(world()).Add(*this);
}

void Joint::OnDisable() {
    // Already null if the system was shut down first.
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

void CharacterJoint::Reflect(Fields& f) {
    Joint::Reflect(f);
    f.Field("axis", axis);
    f.Field("swingLimit", swingLimit);
    f.Field("twistLimit", twistLimit);
}

void HingeJoint::Reflect(Fields& f) {
    Joint::Reflect(f);
    f.Field("axis", axis);
    // HoldJoint clamps both limits and orders them, so 90 and -90 act as -90 to 90.
    f.Field("minAngle", minAngle);
    f.Field("maxAngle", maxAngle);
}

}  // namespace engine
