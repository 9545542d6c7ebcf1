/*
 * Forwards ray casts to the world's PhysicsSystem and registers the concrete physics components by
 * name.
 */
#include "engine/physics/Physics.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

bool Physics::Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      RaycastHit& hit, bool hitTriggers) {
    // Of installs the system on first use, so a world without one gets an empty system and a miss.
    // On a miss, hit keeps its old contents.
    return PhysicsSystem::Of(world).Raycast(origin, direction, maxDistance, mask, hit, hitTriggers);
}

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Get();
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<CharacterJoint>("CharacterJoint");
    r.Register<HingeJoint>("HingeJoint");
}

}  // namespace engine
