#pragma once
// Copying object trees: names, tags, layers, active flags, local transforms and every component with every
// reflected field and its enabled flag. References to objects and components inside the copied tree point
// to the copies; references outside it stay. The copy is built inside a world batch, so its components wake
// (Awake, OnEnable) only once it is complete, by execution order, and only where the copy is active.
//
// The copy goes under `parent` when given (in the parent's scene), otherwise into the active scene as a
// root. Prefab prototypes (Content::Prefab) are copied like any object: the copy is active as the
// prototype's own activeSelf says, although the prototype itself never wakes.
#include <type_traits>

#include "engine/core/Math.h"

namespace engine {

class Component;
class GameObject;
class Transform;

/// The copy keeps the original's local position, rotation and scale (relative to `parent`, or the world).
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
/// The copy's root is placed at world `position` and `rotation`.
GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);

/// Copies the component's whole object tree and returns the copy's counterpart of `original`.
Component* InstantiateComponent(const Component& original, Transform* parent = nullptr,
                                const Vec3* position = nullptr, const Quat* rotation = nullptr);

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& original, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(original, parent));
}
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& original, Vec3 position, Quat rotation,
                                                        Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateComponent(original, parent, &position, &rotation));
}

}  // namespace engine
