#pragma once
// Scene: a set of scene objects loaded together (from one scene file) and unloaded together.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class World;

class Scene {
public:
    Scene(World& world, std::string name, std::string path, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// Path of the scene file relative to the content folder; empty for scenes made in code.
    const std::string& path() const { return path_; }
    /// Position in the build list, or -1.
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    World& world() const { return world_; }

    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;

    void Adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> Release(GameObject* object);
    void AddRoot(GameObject* object);
    void RemoveRoot(GameObject* object);

    World& world_;
    std::string name_;
    std::string path_;
    int buildIndex_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

}  // namespace engine
