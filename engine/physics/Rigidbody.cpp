#include "engine/physics/Rigidbody.h"

#include "engine/content/Fields.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/World.h"

namespace engine {

KinematicFlag& KinematicFlag::operator=(bool on) {
    if (on == on_) return *this;
    on_ = on;
    if (owner_->proxy_)
        if (auto* s = owner_->world().GetSystem<PhysicsSystem>()) s->KinematicChanged(*owner_);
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
    bool kinematic = isKinematic;
    f.Field("isKinematic", kinematic);
    isKinematic = kinematic;
    f.Field("useGravity", useGravity);
    f.Field("mass", mass);
    f.Field("drag", drag);
    f.Field("angularDrag", angularDrag);
}

void Rigidbody::OnEnable() {
    PhysicsSystem::Of(world()).Add(*this);
}

void Rigidbody::OnDisable() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

}  // namespace engine
