/*
 * Connects a body's component to the PhysicsSystem of its world. While proxy_ is set and the
 * system exists, velocities are read from and written to the system; otherwise the stored members
 * answer. Enabling adds the body, while disabling and destruction remove it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/content/Fields.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/World.h"

namespace engine {

KinematicFlag& KinematicFlag::operator=(bool on) {
    if (on == on_) return *this;
    // Stored before the owner is told, so code run by Changed() already reads the new value.
    on_ = on;
    owner_->Changed();
    return *this;
}

Rigidbody::~Rigidbody() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

Vec3 Rigidbody::velocity() const {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) return s->Velocity(*this);
    return velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    velocity_ = v;
    // The system takes both velocities together, so the current spin is read back and passed along
    // unchanged.
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->SetVelocity(*this, v, angularVelocity());
}

Vec3 Rigidbody::angularVelocity() const {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) return s->AngularVelocity(*this);
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->SetVelocity(*this, velocity(), w);
}

void Rigidbody::Reflect(Fields& f) {
    // Each local starts at the current value, so one that Field leaves alone is assigned back
    // without a Changed() call; a mass going from 1 to 5 makes one.
    bool kinematic = isKinematic;
    f.Field("isKinematic", kinematic);
    isKinematic = kinematic;
    bool gravity = useGravity;
    float m = mass, d = drag, ad = angularDrag;
    f.Field("useGravity", gravity);
    f.Field("mass", m);
    f.Field("drag", d);
    f.Field("angularDrag", ad);
    useGravity = gravity;
    mass = m;
    drag = d;
    angularDrag = ad;
}

void Rigidbody::Changed() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Changed(*this);
}

void Rigidbody::OnEnable() {
    PhysicsSystem::Of(world()).Add(*this);
}

void Rigidbody::OnDisable() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

}  // namespace engine
