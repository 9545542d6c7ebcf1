#pragma once
// Content: the content folder of a game. It knows the build list (build.json), the layer names
// (layers.json) and the template files, loads scene files for the worlds it is attached to, and keeps one
// prototype tree per template asset ({ "prefab": "templates/x.json" } fields) in each such world.
//
//   engine::Content content;
//   if (!content.Open("content", error)) ...;
//   content.Attach(world);                       // world.scenes().LoadSceneAsync(i) now loads files
//   engine::Content::Of(world)->Prefab(world, "templates/unit0.json");
//
// Scene files, templates and their errors: docs/scene-format.md.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"

namespace engine {

class Scene;
class World;
class Transform;

class Content {
  public:
    Content();
    /// Detaches from every world still attached (their loaders are cleared; prototypes stay until the world
    /// goes).
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    /// Reads <dir>/build.json ({"scenes": [...]}, index 0 = the persistent scene) and <dir>/layers.json
    /// ({"layers": [...]}, at most 32, index = layer number; optional, "Default" alone when absent).
    /// False with a message naming the file on failure, or the entry of a scene outside the folder.
    bool Open(const std::string& dir, std::string& error);
    const std::string& dir() const { return dir_; }
    /// Scene file paths relative to dir(), by build index.
    const std::vector<std::string>& buildList() const { return build_; }
    /// The file a content path names (engine/content/ContentPath.h): true with `full` set when it lies
    /// inside dir(), links resolved; false with "'path' " and why it is refused in `error`. Without a
    /// dir() the path is taken as it stands.
    bool Locate(const std::string& path, std::string& full, std::string& error) const;

    /// Gives the world the build list and a scene-file loader, and makes this content reachable through
    /// Of(world). Attaching again is harmless. This content must outlive the world or be destroyed first.
    void Attach(World& world);
    /// The content attached to the world, or null.
    static Content* Of(World& world);

    /// Layer number of a name, 0..31; -1 when unknown.
    int LayerIndex(std::string_view name) const;
    /// Mask of the named layers; unknown names are left out (and logged).
    LayerMask Mask(std::initializer_list<std::string_view> names) const;
    LayerMask Mask(const std::vector<std::string>& names) const;
    /// Empty when the layer has no name.
    const std::string& LayerName(int layer) const;
    int layerCount() const { return int(layers_.size()); }

    /// Fills `scene` from a scene file (path relative to dir()); the world's loader. Builds inside a batch
    /// opened by the caller (the scene manager). False with every fault, one a line, in `error`.
    bool LoadScene(Scene& scene, const std::string& path, std::string& error);
    /// Same from a parsed document; `file` names it in messages. Faults are appended to `errors`.
    bool LoadSceneJson(Scene& scene, const nlohmann::json& document, const std::string& file,
                       std::vector<std::string>& errors);

    /// The prototype root of a template asset in `world`: built once, in a hidden scene (not among the
    /// loaded scenes) under an inactive container, so that none of its components ever wakes. Copy it with
    /// Instantiate. Null with every fault in `error` (one a line) when the template does not load.
    GameObject* Prefab(World& world, const std::string& path, std::string* error = nullptr);
    /// The template path of a prototype root; empty for every other object.
    std::string PrefabPath(const GameObject& object) const;
    /// True for objects of the hidden prototype scene.
    static bool IsPrototype(const GameObject& object);

    /// A parsed template file ({ "object": {...} }), read once and kept. Null with `error` set.
    const nlohmann::json* TemplateDocument(const std::string& path, std::string& error);
    /// Forgets the parsed templates (files edited on disk); prototypes already built stay.
    void ForgetTemplates() { templates_.clear(); }
    /// Forgets the parsed templates and `world`'s prototypes: later instances build from the files again.
    /// The old prototypes stay alive (hidden) for the references that still name them.
    void ForgetPrototypes(World& world);

    /// The objects built from the scene file `path` at its latest load, each with the JSON pointer of its
    /// entry ("/objects/3/children/0"); objects inside template instances are not listed. Null before a load.
    const std::vector<std::pair<ObjectId, std::string>>* Origins(const std::string& path) const;
    /// Loads of the scene file `path` build from `document` instead of the file (an editor's unsaved
    /// state), until cleared with nullptr.
    void SetSceneOverride(const std::string& path, const nlohmann::json* document);
    bool HasSceneOverride(const std::string& path) const { return overrides_.count(path) != 0; }

  private:
    friend class SceneBuilder;
    friend struct ContentLink;

    std::string dir_;
    std::vector<std::string> build_;
    std::vector<std::string> layers_;
    std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> templates_;
    std::vector<World*> worlds_;
    std::map<std::string, std::vector<std::pair<ObjectId, std::string>>, std::less<>> origins_;
    std::map<std::string, nlohmann::json, std::less<>> overrides_;
    std::vector<std::pair<ObjectId, std::string>>* recordOrigins_ = nullptr;
    int prefabDepth_ = 0;  // prototypes being built, one naming the next
};

/// The longest chain of templates a template may start through { "prefab": ... } fields (each building
/// the next while its own fields are read).
inline constexpr int kMaxPrefabChain = 32;

/// Parses a scene file ({"objects": ...}) or a template file ({"object": ...}) into a scratch world in
/// which nothing wakes, and lists every fault on its own line as "file: object: field: what is wrong".
/// True when there is none. The current world (World::Current) is left as it was.
bool ValidateFile(Content& content, const std::string& path, std::vector<std::string>& faults);

}  // namespace engine
