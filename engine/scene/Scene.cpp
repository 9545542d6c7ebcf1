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
    objects_.push_back(std::move(object));
    if (!go->transform().parent()) AddRoot(go);
}

std::unique_ptr<GameObject> Scene::Release(GameObject* object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == object; });
    assert(it != objects_.end());
    std::unique_ptr<GameObject> out = std::move(*it);
    // Order of objects_ carries no meaning (roots_ holds the hierarchy order), so swap-remove.
    *it = std::move(objects_.back());
    objects_.pop_back();
    RemoveRoot(object);
    object->scene_ = nullptr;
    return out;
}

void Scene::AddRoot(GameObject* object) {
    if (std::find(roots_.begin(), roots_.end(), object) == roots_.end()) roots_.push_back(object);
}

void Scene::RemoveRoot(GameObject* object) {
    auto it = std::find(roots_.begin(), roots_.end(), object);
    if (it != roots_.end()) roots_.erase(it);
}

}  // namespace engine
