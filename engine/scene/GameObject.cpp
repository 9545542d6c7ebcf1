/*
 * Carries layer, activation and scene changes from an object to its components or children.
 * SetActive and a reparenting in Transform both end in RefreshActive, which combines the parent's
 * state with the object's own flag and recurses downward. MoveToScene recurses likewise, handing
 * each object's ownership to the target scene.
 */
#include "engine/scene/GameObject.h"

#include <cassert>

#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

void GameObject::SetLayer(int l) {
    if (l == layer_) return;
    layer_ = l;
    // By index, since a callback that adds a component may reallocate the vector and invalidate
    // iterators.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->OnLayerChanged();
}

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // All three pointers are set before Register, because Awake may run inside this call and use
    // them.
    c->gameObject_ = this;
    c->transform_ = &transform_;
    c->world_ = &world_;
    components_.push_back(std::move(component));
    world_.Register(c);
    return c;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    const Transform* p = transform_.parent();
    RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::OnHierarchyChanged() {
    const Transform* p = transform_.parent();
    RefreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    // With an inactive parent, SetActive(true) gives false && true = false: no component is told,
    // and activeSelf_ takes effect once the parent activates.
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Components see the change before the children do (parent first, as on load).
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (now)
                world_.OnActivated(c);
            else
                world_.OnDeactivated(c);
            if (activeInHierarchy_ != now) return;  // a callback flipped us again; that call went on
        }
    }
    // Copy: a callback may reparent children.
    auto children = transform_.children();
    for (Transform* c : children) c->gameObject().RefreshActive(activeInHierarchy_);
}

void GameObject::MoveToScene(Scene* target) {
    if (target == scene_) return;
    // Owns the object between Release and Adopt, while neither scene does.
    std::unique_ptr<GameObject> self;
    if (scene_) self = scene_->Release(this);
    auto children = transform_.children();
    if (target && self) target->Adopt(std::move(self));
    scene_ = target;
    for (Transform* c : children) c->gameObject().MoveToScene(target);
}

}  // namespace engine
