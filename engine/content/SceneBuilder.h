#pragma once
// Builds object trees from scene and template documents, in two passes: first every object and component
// (so every id of the file exists), then every component's fields, in build order: a template's own values
// before an instance's overrides. Used by Content and ValidateFile; the caller holds a world batch open
// across both passes so that nothing wakes before every reference is set.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"

namespace engine {

class Content;
class Component;
class Scene;
class Transform;
class World;

/// The deepest tree of objects a scene may build: children and template instances together, counted from
/// a scene's roots (the shipped content needs 9). Deeper branches are refused, never recursed into.
inline constexpr int kMaxObjectDepth = 64;

class SceneBuilder {
  public:
    /// Faults are appended to `errors`, one a line.
    SceneBuilder(Content& content, World& world, std::vector<std::string>& errors,
                 Fields::Mode mode = Fields::Mode::Read);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    /// Pass 1 for a scene document ({"objects": [...]}): its roots, into `scene` or under `parent`.
    std::vector<GameObject*> BuildScene(const nlohmann::json& document, const std::string& file, Scene* scene,
                                        Transform* parent);
    /// Pass 1 for a template file, read through the content's cache. Null when it does not build.
    GameObject* BuildTemplate(const std::string& path, Scene* scene, Transform* parent,
                              const std::string& where);
    /// Pass 1 for a template document already parsed.
    GameObject* BuildTemplateDocument(const nlohmann::json& document, const std::string& file, Scene* scene,
                                      Transform* parent);
    /// Pass 2: every component's fields.
    void ApplyFields();

    /// When set, every object of a scene document (not those inside its template instances) is recorded
    /// with the JSON pointer of its entry ("/objects/3/children/0"), so that an editor can write back.
    void RecordOrigins(std::vector<std::pair<ObjectId, std::string>>* origins) { origins_ = origins; }

  private:
    struct Scope;
    struct Pending {
        Component* component;
        const nlohmann::json* entry;
        Scope* scope;
        std::string where;
        bool instance;
    };
    GameObject* BuildObject(const nlohmann::json& j, Scope& scope, Scene* scene, Transform* parent,
                            const std::string& parentPath, const std::string& at,
                            const std::string& pointer = {});
    void Fault(std::string message) { errors_.push_back(std::move(message)); }

    Content& content_;
    World& world_;
    std::vector<std::string>& errors_;
    Fields::Mode mode_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Pending> pending_;
    std::vector<std::string> templateStack_;  // templates being built, to refuse one that includes itself
    std::vector<std::pair<ObjectId, std::string>>* origins_ = nullptr;
    int depth_ = 0;         // objects being built, one inside the other
    bool tooDeep_ = false;  // the depth fault is told once
};

}  // namespace engine
