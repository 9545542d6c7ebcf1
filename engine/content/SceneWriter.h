#pragma once
// The scene-file form of live object trees (the inverse of loading, for tools and round-trip checks).
// Every object gets an id (its name, made unique with "-2", "-3", ...); template instances are written
// expanded; references to objects outside the written trees are written as { "prefab": path } when they
// name a prototype root, and as null otherwise.
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Content;
class GameObject;
class Scene;

/// {"objects": [...]} for the given roots and their subtrees. `content` names layers and prefabs (may be
/// null).
nlohmann::json WriteObjects(const std::vector<const GameObject*>& roots, const Content* content);
nlohmann::json WriteScene(const Scene& scene, const Content* content);

}  // namespace engine
