/*
 * Turns the JSON of a content folder into live objects, for several worlds at once. Each world
 * owns one ContentLink, which points back at its Content and holds the prototypes built there,
 * while Content lists those worlds; whichever side goes first clears the other's pointer. Open
 * fills the build list and layer names, and Attach hands a world that list with a loader that ends
 * in LoadSceneJson. Both LoadSceneJson and Prefab run a SceneBuilder inside a batch, objects first
 * and ApplyFields second, and judge success by whether the error list grew.
 */
#include "engine/content/Content.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/ContentPath.h"
#include "engine/content/JsonValues.h"
#include "engine/content/SceneBuilder.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using nlohmann::json;

// Keeps the first of each repeated line from index `from` on, in order. Earlier lines belong to
// the caller and are neither removed nor compared: {"a", "b", "a", "b"} with `from` 1 gives {"a",
// "b", "a"}.
void Dedupe(std::vector<std::string>& lines, std::size_t from) {
    // A template used by several instances repeats its faults; each is worth reading once.
    std::vector<std::string> kept(lines.begin(), lines.begin() + std::ptrdiff_t(from));
    for (std::size_t i = from; i < lines.size(); ++i)
        if (std::find(kept.begin() + std::ptrdiff_t(from), kept.end(), lines[i]) == kept.end())
            kept.push_back(lines[i]);
    lines = std::move(kept);
}

std::string Join(const std::vector<std::string>& lines, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < lines.size(); ++i) out += (out.empty() ? "" : "\n") + lines[i];
    return out;
}

}  // namespace

// The content's per-world state, owned by the world: the hidden scene of prototypes.
struct ContentLink final : WorldSystem {
    ContentLink(World& w, Content* c) : world(w), content(c) {
        // Registering here lets ~Content find this world later and clear its pointers.
        if (content) content->worlds_.push_back(&world);
    }
    ~ContentLink() override {
        // `content` is null when the Content was destroyed first; then there is no list left to
        // leave.
        if (content) std::erase(content->worlds_, &world);
        hidden.reset();
    }
    // After every scene's objects are gone; prototypes never woke, so deleting them runs no callback.
    void Shutdown() override {
        prototypes.clear();
        hidden.reset();
        // The object went with the hidden scene, so the pointer must not outlive it.
        container = nullptr;
    }
    // Makes the hidden scene and its holder on first use, so a world that asks for no template has
    // neither. The holder is switched off before anything is put under it, which is what keeps
    // prototypes from waking.
    Transform& Container() {
        if (!hidden) {
            hidden = std::make_unique<Scene>(world, "Prototypes", "", -1);
            container = world.CreateObject("Prototypes", hidden.get());
            container->SetActive(false);
        }
        return container->transform();
    }

    // Three states: a live root; no root but an error, a failure that is remembered; neither, a
    // root destroyed since, which Prefab builds again.
    struct Prototype {
        Ref<GameObject> root;
        std::string error;  // set when the template did not load
    };
    World& world;
    Content* content;
    std::unique_ptr<Scene> hidden;
    GameObject* container = nullptr;
    std::map<std::string, Prototype, std::less<>> prototypes;
};

namespace {

// `content` counts only when the link is new. An existing link is returned as it is, even if it
// names another Content; Attach is what changes the owner.
ContentLink& LinkFor(World& world, Content* content) {
    if (ContentLink* link = world.GetSystem<ContentLink>()) return *link;
    return world.AddSystem<ContentLink>(world, content);
}

}  // namespace

Content::Content() = default;

Content::~Content() {
    for (World* w : std::vector<World*>(worlds_)) {
        // Without this the link's destructor would later erase from the worlds_ of a Content that
        // is gone. The loader is cleared for the same reason: it captured `this`.
        if (ContentLink* link = w->GetSystem<ContentLink>()) link->content = nullptr;
        w->scenes().SetLoader(nullptr);
    }
}

// Everything is checked in local variables and the members are assigned only at the end, so a
// failed Open leaves the earlier folder, build list and layers in force.
bool Content::Open(const std::string& dir, std::string& error) {
    const std::string buildPath = dir + "/build.json";
    // The folder's own files obey the folder's rule too: no link out.
    for (const char* own : {"build.json", "layers.json"})
        if (std::string full, why; !ResolveInside(dir, own, full, why)) {
            error = dir + "/" + own + ": " + why;
            return false;
        }
    json build;
    if (!ReadJsonFile(buildPath, build, error)) return false;
    auto scenes = build.is_object() ? build.find("scenes") : build.end();
    // The order matters: `scenes` may be looked into only once it is known not to be end(). The
    // size test refuses any key besides "scenes", so a misspelt extra is reported.
    if (scenes == build.end() || !scenes->is_array() || build.size() != 1 ||
        !std::all_of(scenes->begin(), scenes->end(), [](const json& s) { return s.is_string(); })) {
        error = buildPath + ": expected {\"scenes\": [\"scenes/persistent.json\", ...]}";
        return false;
    }
    // Checked now so that a scene path leading outside fails here and not at its first load. The
    // resolved path is dropped, and a scene file that does not exist passes.
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        std::string full, why;
        if (!ResolveInside(dir, (*scenes)[i].get<std::string>(), full, why)) {
            error = buildPath + ": field 'scenes[" + std::to_string(i) + "]': '" +
                    (*scenes)[i].get<std::string>() + "' " + why;
            return false;
        }
    }
    std::vector<std::string> names{"Default"};
    const std::string layersPath = dir + "/layers.json";
    if (std::filesystem::exists(layersPath)) {
        json layers;
        if (!ReadJsonFile(layersPath, layers, error)) return false;
        auto list = layers.is_object() ? layers.find("layers") : layers.end();
        if (list == layers.end() || !list->is_array() || layers.size() != 1 ||
            !std::all_of(list->begin(), list->end(), [](const json& s) { return s.is_string(); })) {
            error = layersPath + ": expected {\"layers\": [\"Default\", ...]}";
            return false;
        }
        // A layer number is a bit position in Mask (1u << layer), so the numbers must stay within
        // 0..31.
        if (list->size() > 32) {
            error = layersPath + ": " + std::to_string(list->size()) + " layers; at most 32";
            return false;
        }
        names = list->get<std::vector<std::string>>();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Empty names are exempt, so they can hold a number open: ["Default", "", "Water"]
            // makes Water layer 2.
            if (!names[i].empty() && std::find(names.begin(), names.begin() + std::ptrdiff_t(i), names[i]) !=
                                         names.begin() + std::ptrdiff_t(i)) {
                error = layersPath + ": layer '" + names[i] + "' is named twice";
                return false;
            }
        }
    }
    dir_ = dir;
    build_ = scenes->get<std::vector<std::string>>();
    layers_ = std::move(names);
    // Parsed templates are keyed by relative path, and the same path may now mean another file.
    templates_.clear();
    // Attached worlds need only the new list; their loader calls back into this object and so
    // reads the new dir_ by itself.
    for (World* w : worlds_) w->scenes().SetBuildList(build_);
    return true;
}

void Content::Attach(World& world) {
    ContentLink& link = LinkFor(world, this);
    // A link made just now already names this content and has registered the world. Otherwise the
    // world is taken over: it must leave the former owner's list, or that owner's destructor would
    // clear the loader set below.
    if (link.content != this) {
        if (link.content) std::erase(link.content->worlds_, &world);
        link.content = this;
        worlds_.push_back(&world);
    }
    world.scenes().SetBuildList(build_);
    world.scenes().SetLoader([this](Scene& scene, const std::string& path, std::string& error) {
        return LoadScene(scene, path, error);
    });
}

// Null both when the world has no link and when its Content was destroyed. A link made by Prefab
// counts too, even without Attach.
Content* Content::Of(World& world) {
    ContentLink* link = world.GetSystem<ContentLink>();
    return link ? link->content : nullptr;
}

int Content::LayerIndex(std::string_view name) const {
    // Without this test an empty name would match the first unnamed layer.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i] == name) return int(i);
    return -1;
}

// With layers ["Default", "", "Water"], the names Default and Water contribute 1 | 4 = 5.
LayerMask Content::Mask(std::initializer_list<std::string_view> names) const {
    LayerMask mask;
    for (std::string_view n : names) {
        const int layer = LayerIndex(n);
        if (layer < 0)
            Log::Warning("layer mask: unknown layer '" + std::string(n) + "' left out");
        else
            mask.value |= 1u << layer;
    }
    return mask;
}

LayerMask Content::Mask(const std::vector<std::string>& names) const {
    LayerMask mask;
    // One name at a time through the other overload, so lookup and warning stay the same for both.
    for (const std::string& n : names) mask.value |= Mask({std::string_view(n)}).value;
    return mask;
}

const std::string& Content::LayerName(int layer) const {
    // A static, so that a reference can be returned for a number out of range as well.
    static const std::string none;
    return layer >= 0 && layer < int(layers_.size()) ? layers_[std::size_t(layer)] : none;
}

bool Content::Locate(const std::string& path, std::string& full, std::string& error) const {
    if (dir_.empty()) {
        full = path;
        return true;
    }
    std::string why;
    if (ResolveInside(dir_, path, full, why)) return true;
    error = "'" + path + "' " + why;
    return false;
}

// The document sits behind a unique_ptr, so the returned pointer holds while other templates are
// added; it ends when templates_ is cleared. Failures are not kept, so the next call reads the
// file again.
const json* Content::TemplateDocument(const std::string& path, std::string& error) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
    auto document = std::make_unique<json>();
    std::string full;
    // Read by the name it was given, so that messages name it as the content does.
    if (!Locate(path, full, error) ||
        !ReadJsonFile(dir_.empty() ? path : dir_ + "/" + path, *document, error))
        return nullptr;
    return templates_.emplace(path, std::move(document)).first->second.get();
}

bool Content::LoadScene(Scene& scene, const std::string& path, std::string& error) {
    json read;
    const json* document = &read;
    std::string full;
    // An override wins before the path is looked at, so it works for a file that does not exist.
    if (auto it = overrides_.find(path); it != overrides_.end())
        document = &it->second;
    else if (!Locate(path, full, error) ||
             !ReadJsonFile(dir_.empty() ? path : dir_ + "/" + path, read, error))
        return false;
    std::vector<std::string> errors;
    std::vector<std::pair<ObjectId, std::string>> origins;
    // Set only around this call, so LoadSceneJson called directly records no origins. It points at
    // a local and must be null again before this function returns.
    recordOrigins_ = &origins;
    const bool ok = LoadSceneJson(scene, *document, path, errors);
    recordOrigins_ = nullptr;
    // A failed build keeps the origins of the last good load.
    if (ok) origins_[path] = std::move(origins);
    error = Join(errors);
    return ok;
}

const std::vector<std::pair<ObjectId, std::string>>* Content::Origins(const std::string& path) const {
    auto it = origins_.find(path);
    return it == origins_.end() ? nullptr : &it->second;
}

// The document is copied, so the caller may change or free its own. Scenes already loaded are not
// touched.
void Content::SetSceneOverride(const std::string& path, const json* document) {
    if (document)
        overrides_[path] = *document;
    else
        overrides_.erase(path);
}

void Content::ForgetPrototypes(World& world) {
    templates_.clear();
    ContentLink& link = LinkFor(world, this);
    link.prototypes.clear();  // the roots stay in the hidden scene until the world goes
}

bool Content::LoadSceneJson(Scene& scene, const json& document, const std::string& file,
                            std::vector<std::string>& errors) {
    World& world = scene.world();
    // `errors` may arrive with faults from earlier calls; only growth past this count makes the
    // load fail.
    const std::size_t before = errors.size();
    world.BeginBatch();  // nested inside the scene manager's; on its own when called directly
    SceneBuilder builder(*this, world, errors);
    builder.RecordOrigins(recordOrigins_);
    std::vector<GameObject*> roots = builder.BuildScene(document, file, &scene, nullptr);
    builder.ApplyFields();
    const bool ok = errors.size() == before;
    if (!ok) {
        // Nothing of a broken scene may wake: switch it off before the batch closes, then remove it.
        for (GameObject* root : roots) {
            root->SetActive(false);
            world.Destroy(root);
        }
    }
    world.EndBatch();
    Dedupe(errors, before);
    return ok;
}

GameObject* Content::Prefab(World& world, const std::string& path, std::string* error) {
    ContentLink& link = LinkFor(world, this);
    if (auto it = link.prototypes.find(path); it != link.prototypes.end()) {
        if (it->second.root) return it->second.root.get();
        // A failure is answered from memory, without reading the files again, until
        // ForgetPrototypes clears it.
        if (!it->second.error.empty()) {
            if (error) *error = it->second.error;
            return nullptr;
        }
        // Built once and destroyed since: build again.
    }
    // Comes after the lookup, so a prototype already built costs no depth. The outermost call sees
    // 0 and the 32nd nested one 31; the 33rd sees 32 and is refused.
    if (prefabDepth_ >= kMaxPrefabChain) {
        if (error)
            *error = path + ": a chain of more than " + std::to_string(kMaxPrefabChain) +
                     " templates, each naming the next through a {\"prefab\"} field; refused";
        return nullptr;
    }
    // Lowers the count on every way out of the function.
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
    } deeper(prefabDepth_);
    std::vector<std::string> errors;
    world.BeginBatch();
    SceneBuilder builder(*this, world, errors);
    Transform& container = link.Container();
    GameObject* root = builder.BuildTemplate(path, nullptr, &container, "");
    // Known before its fields are read, so templates that name each other (or themselves) resolve.
    link.prototypes[path] = {root, {}};
    builder.ApplyFields();
    world.EndBatch();
    if (errors.empty()) return root;
    Dedupe(errors, 0);
    // Replaces the entry made above, so that later calls get the error and not the root destroyed
    // next.
    link.prototypes[path] = {nullptr, Join(errors)};
    if (root) world.Destroy(root);
    if (error) *error = Join(errors);
    return nullptr;
}

// Only roots are compared, so a child inside a prototype gives an empty path, as does a root
// dropped by ForgetPrototypes.
std::string Content::PrefabPath(const GameObject& object) const {
    ContentLink* link = object.world().GetSystem<ContentLink>();
    if (!link) return {};
    for (auto& [path, p] : link->prototypes)
        if (p.root.get() == &object) return path;
    return {};
}

bool Content::IsPrototype(const GameObject& object) {
    ContentLink* link = object.world().GetSystem<ContentLink>();
    // Tests the scene, so children and forgotten prototypes count as well.
    return link && link->hidden && object.scene() == link->hidden.get();
}

// Reads the file itself, so a scene override is not what gets checked.
bool ValidateFile(Content& content, const std::string& path, std::vector<std::string>& faults) {
    const std::size_t before = faults.size();
    json document;
    std::string error, full;
    if (!content.Locate(path, full, error) ||
        !ReadJsonFile(content.dir().empty() ? path : content.dir() + "/" + path, document, error)) {
        faults.push_back(error);
        return false;
    }
    // Remembered because the scratch world takes the place of the current one; it is restored
    // after the inner block has destroyed that world.
    World* previous = World::Current();
    {
        World scratch;
        Scene* scene = scratch.scenes().CreateScene("validate");
        // Everything is built under an inactive holder: nothing wakes, not even after the batch.
        GameObject* holder = scratch.CreateObject("validate", scene);
        holder->SetActive(false);
        scratch.BeginBatch();
        {
            SceneBuilder builder(content, scratch, faults, Fields::Mode::Validate);
            // The top-level key decides the kind of file; with both present, "objects" wins.
            if (document.is_object() && document.contains("objects"))
                builder.BuildScene(document, path, scene, &holder->transform());
            else if (document.is_object() && document.contains("object"))
                builder.BuildTemplateDocument(document, path, scene, &holder->transform());
            else
                faults.push_back(
                    path +
                    ": neither a scene file {\"objects\": [...]} nor a template file {\"object\": {...}}");
            builder.ApplyFields();
        }
        scratch.EndBatch();
    }
    if (previous) previous->MakeCurrent();
    Dedupe(faults, before);
    return faults.size() == before;
}

}  // namespace engine
