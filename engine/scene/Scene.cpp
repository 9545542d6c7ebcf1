/*
 * Scene owns its GameObjects through objects_ and lists the parentless ones in roots_, in
 * hierarchy order. Adopt and Release move ownership in and out and keep each object's scene_ and
 * sceneSlot_ in step with the array. Transform::SetParent calls AddRoot and RemoveRoot as objects
 * gain or lose a parent, with rootListed_ on the object guarding against double entries.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/GameObject.h"

namespace engine {

Scene::Scene(World& world, std::string name, std::string path, int buildIndex)
    : world_(world), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // Objects must have been destroyed through the world (OnDestroy) before the scene goes.
    roots_.clear();
    objects_.clear();
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    GameObject* go = object.get();
    go->scene_ = this;
    // The size before the push is the index the object is about to take; Release relies on it to
    // find the object without a search.
    go->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(object));
    if (!go->transform().parent()) AddRoot(go);
}

std::unique_ptr<GameObject> Scene::Release(GameObject* object) {
    const std::size_t slot = object->sceneSlot_;
    assert(object->scene_ == this && slot < objects_.size() && objects_[slot].get() == object);
    // With four objects and slot 1 released, the object from slot 3 moves into slot 1 and its
    // sceneSlot_ becomes 1. The last slot skips the move, since its pointer is already taken and
    // would be null when sceneSlot_ is written.
    std::unique_ptr<GameObject> out = std::move(objects_[slot]);
    // Order of objects_ carries no meaning (roots_ holds the hierarchy order), so swap-remove.
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->sceneSlot_ = slot;
    }
    objects_.pop_back();
    RemoveRoot(object);
    object->scene_ = nullptr;
    return out;
}

void Scene::AddRoot(GameObject* object) {
    if (object->rootListed_) return;
    object->rootListed_ = true;
    roots_.push_back(object);
}

void Scene::RemoveRoot(GameObject* object) {
    // The flag spares child objects the linear search; erase, unlike the swap-remove in Release,
    // keeps the remaining roots in order.
    if (!object->rootListed_) return;
    object->rootListed_ = false;
    auto it = std::find(roots_.begin(), roots_.end(), object);
    if (it != roots_.end()) roots_.erase(it);
}

}  // namespace engine
