/*
 * Hands a figure's bones over from animator to physics and back by walking two lists of
 * references. The lists come from the scene or, failing that, from a search of the hierarchy.
 * Every loop skips empty references, so a bone that is gone does no harm.
 */
#include "crowd/Ragdoll.h"

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

namespace {

// This object's components whatever its own state (the editor command may run on an inactive one),
// then those of its active descendants.
template <class T>
std::vector<engine::Ref<T>> Collect(engine::GameObject& root) {
    std::vector<engine::Ref<T>> out;
    for (T* c : root.GetComponents<T>()) out.emplace_back(c);
    for (engine::Transform* child : root.transform().children())
        for (T* c : child->gameObject().GetComponentsInChildren<T>()) out.emplace_back(c);
    return out;
}

}  // namespace

void Ragdoll::Reflect(engine::Fields& f) {
    f.Field("animator", animator);
    f.Field("rigidbodies", rigidbodies);
    f.Field("colliders", colliders);
}

void Ragdoll::Awake() {
    // One filled list is enough to keep both as authored: with bodies listed and no colliders, the
    // collider list stays empty.
    if (rigidbodies.empty() && colliders.empty()) Init();
}

void Ragdoll::Init() {
    if (!animator) animator = gameObject().GetComponentInParent<engine::Animator>();
    // Assigning replaces the old list, so running the command twice leaves no duplicates.
    rigidbodies = Collect<engine::Rigidbody>(gameObject());
    colliders = Collect<engine::Collider>(gameObject());
}

void Ragdoll::EnableRagdoll(bool enableColliders, bool enableRigidbody, bool disableAnimator) {
    // The animator goes off first so that it no longer poses the bones when they turn dynamic.
    if (disableAnimator)
        if (engine::Animator* a = animator.get()) a->SetEnabled(false);
    if (enableRigidbody)
        for (auto& rb : rigidbodies)
            if (rb) rb->SetKinematic(false);
    if (enableColliders)
        for (auto& c : colliders)
            if (c) c->SetEnabled(true);
}

void Ragdoll::DisableRagdoll(bool disableColliders, bool disableRigidbody, bool enableAnimator) {
    if (enableAnimator)
        if (engine::Animator* a = animator.get()) a->SetEnabled(true);
    if (disableRigidbody)
        for (auto& rb : rigidbodies)
            if (rb) rb->SetKinematic(true);
    if (disableColliders) DisableColliders();
}

// Overwrites the velocity instead of adding to it. Stickman::Die calls this after EnableRagdoll,
// when the bodies are already dynamic.
void Ragdoll::SetVelocityToAll(engine::Vec3 direction) {
    for (auto& rb : rigidbodies)
        if (rb) rb->SetVelocity(direction);
}

void Ragdoll::DisableColliders() {
    for (auto& c : colliders)
        if (c) c->SetEnabled(false);
}

}  // namespace skycrowd
