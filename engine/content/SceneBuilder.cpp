/*
 * Builds game objects from scene and template documents in two passes. The build methods create
 * objects and components, register ids in the scope of their file and queue each component entry;
 * ApplyFields then reads the queued entries into the components, when objects that come later in a
 * file can already be referenced. The queue points into the JSON documents, so these must stay
 * alive and unchanged until ApplyFields has run. Faults are collected as text, and building goes
 * on with whatever can still be built.
 */
#include "engine/content/SceneBuilder.h"

#include <algorithm>
#include <unordered_map>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/JsonFields.h"
#include "engine/content/JsonValues.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using nlohmann::json;

// The keys BuildObject reads. A key added there must be listed here as well, or it is reported as
// unknown.
constexpr const char* kObjectKeys[] = {"id",       "name",     "tag",   "layer",      "active",
                                       "position", "rotation", "scale", "components", "children"};

bool IsObjectKey(const std::string& key, bool instance) {
    if (instance && key == "template") return true;
    return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}

// Passes over components already marked for destruction, so an override does not land on one that
// is going away. With two components of one type, only the first can be reached.
Component* FirstOfType(GameObject& go, const std::string& type) {
    for (auto& c : go.components())
        if (!c->destroyRequested() && type == c->TypeName()) return c.get();
    return nullptr;
}

}  // namespace

// The ids of one file: a scene file or one template (ids inside a template are private to it).
struct SceneBuilder::Scope final : ReadContext {
    Scope(SceneBuilder& b, std::string f) : builder(b), file(std::move(f)) {}
    GameObject* FindId(std::string_view id) override {
        auto it = ids.find(std::string(id));
        return it == ids.end() ? nullptr : it->second.get();
    }
    GameObject* FindPrefab(const std::string& path, std::string& error) override {
        return builder.content_.Prefab(builder.world_, path, &error);
    }
    int LayerIndex(std::string_view name) const override { return builder.content_.LayerIndex(name); }

    SceneBuilder& builder;
    std::string file;
    // Belongs to one build of one file, so two instances of a template can both hold the id "door"
    // without a clash.
    std::unordered_map<std::string, Ref<GameObject>> ids;
};

// The mode matters only to the readers in ApplyFields; the build steps here create objects and
// components whatever it is.
SceneBuilder::SceneBuilder(Content& content, World& world, std::vector<std::string>& errors,
                           Fields::Mode mode)
    : content_(content), world_(world), errors_(errors), mode_(mode) {}

// Defined here because destroying the scopes needs the complete Scope type, which only this source
// file has.
SceneBuilder::~SceneBuilder() = default;

// Returns the root objects that could be built. A refused entry is left out, so positions can
// shift: if objects[1] fails, objects[2] is the second result.
std::vector<GameObject*> SceneBuilder::BuildScene(const json& document, const std::string& file, Scene* scene,
                                                  Transform* parent) {
    std::vector<GameObject*> roots;
    // The document is handed in by the caller and need not have come through ReadJsonFile, so the
    // depth is checked here before anything recurses into it.
    if (JsonDeeperThan(document, kMaxJsonDepth)) {
        Fault(file + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
              " levels of arrays and objects (the limit of a content file)");
        return roots;
    }
    auto objects = document.is_object() ? document.find("objects") : document.end();
    // The test against end() must precede is_array(), which dereferences the iterator. An empty
    // list is valid and gives no roots.
    if (!document.is_object() || objects == document.end() || !objects->is_array()) {
        Fault(file + ": expected a scene file {\"objects\": [...]}");
        return roots;
    }
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "objects")
            Fault(file + ": key '" + it.key() + "': unknown key (a scene file holds \"objects\")");
    // Scopes are allocated one by one so that their addresses hold while nested templates add more
    // to the list; queued entries and the calls in progress keep pointing at them.
    scopes_.push_back(std::make_unique<Scope>(*this, file));
    Scope& scope = *scopes_.back();
    for (std::size_t i = 0; i < objects->size(); ++i)
        if (GameObject* go =
                BuildObject((*objects)[i], scope, scene, parent, "", "objects[" + std::to_string(i) + "]",
                            "/objects/" + std::to_string(i)))
            roots.push_back(go);
    return roots;
}

GameObject* SceneBuilder::BuildTemplate(const std::string& path, Scene* scene, Transform* parent,
                                        const std::string& where) {
    const std::string prefix = where.empty() ? std::string() : where + ": ";
    // templateStack_ holds the templates being built right now, outermost first. Using one
    // template twice side by side is fine; naming one that is still open is a cycle. Templates
    // that merely lead into the cycle lie before `at` and are left out of the message.
    if (auto at = std::find(templateStack_.begin(), templateStack_.end(), path); at != templateStack_.end()) {
        // One line for the whole cycle, the same from wherever it is entered (it starts at its first file in
        // name order), so that it reads once.
        std::vector<std::string> cycle(at, templateStack_.end());
        // With b, c, a open and b named again, the list turns into a, b, c and the message reads
        // "a -> b -> c -> a".
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
        std::string text;
        for (const std::string& f : cycle) text += f + " -> ";
        // Leaves out the prefix, which would make the line differ with the place the cycle was
        // entered from.
        Fault(cycle.front() + ": template cycle: " + text + cycle.front() +
              " (a template cannot contain itself)");
        return nullptr;
    }
    std::string error;
    const json* document = content_.TemplateDocument(path, error);
    if (!document) {
        Fault(prefix + error);
        return nullptr;
    }
    return BuildTemplateDocument(*document, path, scene, parent);
}

// `file` also serves the cycle test, which compares strings, so it must be spelled the way
// "template" keys spell it.
GameObject* SceneBuilder::BuildTemplateDocument(const json& document, const std::string& file, Scene* scene,
                                                Transform* parent) {
    if (JsonDeeperThan(document, kMaxJsonDepth)) {
        Fault(file + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
              " levels of arrays and objects (the limit of a content file)");
        return nullptr;
    }
    auto object = document.is_object() ? document.find("object") : document.end();
    // A document that is not an object gives end() here and is refused too. The size test refuses
    // any key beside "object".
    if (object == document.end() || document.size() != 1) {
        Fault(file + ": expected a template file {\"object\": {...}}");
        return nullptr;
    }
    scopes_.push_back(std::make_unique<Scope>(*this, file));
    // Pushed before the build so that a template naming itself further down is caught, and popped
    // after it even when the root was refused.
    templateStack_.push_back(file);
    GameObject* root = BuildObject(*object, *scopes_.back(), scene, parent, "", "object");
    templateStack_.pop_back();
    return root;
}

// Creates one object with its components and, by recursion, its children. Returns null when the
// object itself is refused, which drops its whole branch; a fault in a single key is reported and
// the rest still applies. `at` and `parentPath` serve messages, `pointer` is the entry's JSON
// pointer for origins_.
GameObject* SceneBuilder::BuildObject(const json& j, Scope& scope, Scene* scene, Transform* parent,
                                      const std::string& parentPath, const std::string& at,
                                      const std::string& pointer) {
    if (!j.is_object()) {
        Fault(scope.file + ": " + at + ": expected an object, got " + DescribeJson(j));
        return nullptr;
    }
    // The JSON depth limit holds per document, but templates nest across documents, so recursion
    // needs its own bound. An instance uses two levels: one for its entry and one for the
    // template's root.
    if (depth_ >= kMaxObjectDepth) {
        // Reported once per builder; further branches that are too deep are refused without
        // another line.
        if (!tooDeep_)
            Fault(scope.file + ": " + (parentPath.empty() ? "" : "object '" + parentPath + "': ") + at +
                  ": objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                  " levels (children and template instances together); the branch is refused");
        tooDeep_ = true;
        return nullptr;
    }
    // Restores the depth on each way out, including the early returns below.
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
    } deeper(depth_);
    // True only when the key holds a string. A missing key is silent, a wrong form is reported,
    // and in both cases `out` keeps its value.
    auto text = [&](const char* key, std::string& out, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (it->is_string()) {
            out = it->get<std::string>();
            return true;
        }
        Fault(where + ": key '" + key + "': expected a string, got " + DescribeJson(*it));
        return false;
    };
    // Used for faults in the keys that make up the object's own label, before that label is known.
    const std::string early =
        scope.file + ": " + (parentPath.empty() ? at : "object '" + parentPath + "': " + at);
    std::string id, name, templatePath;
    text("id", id, early);
    const bool hasName = text("name", name, early);
    // An object with only the id "door" is also named "door". With neither name nor id, messages
    // use its place, such as "children[2]".
    if (!hasName) name = id;
    const bool instance = j.contains("template");
    // Without a usable template path there is nothing to build; text() has reported a wrong form
    // already.
    if (instance && !text("template", templatePath, early)) return nullptr;
    std::string label = name.empty() ? at : name;
    const std::string path = parentPath.empty() ? label : parentPath + "/" + label;
    const std::string where =
        scope.file + ": object '" + path + "'" + (id.empty() ? "" : " (id '" + id + "')");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!IsObjectKey(it.key(), instance)) Fault(where + ": key '" + it.key() + "': unknown key");

    GameObject* go = nullptr;
    if (instance) {
        // A template outside the folder is refused here, where the key that names it is known.
        if (std::string full, why; !content_.Locate(templatePath, full, why)) {
            Fault(where + ": key 'template': " + why);
            return nullptr;
        }
        go = BuildTemplate(templatePath, scene, parent, where);
        // The reason was reported while the template was being built.
        if (!go) return nullptr;
        // An instance that gives neither name nor id keeps the name of the template's root.
        if (hasName || !id.empty()) go->SetName(name);
    } else {
        // Set after the label was made, so messages still show the object's place and not this
        // shared default.
        if (name.empty()) name = "GameObject";
        go = parent ? world_.CreateChild(name, *parent) : world_.CreateObject(name, scene);
    }
    // Recorded only when a caller asked for origins, as pairs such as an object id and
    // "/objects/0/children/2".
    if (origins_ && !pointer.empty()) origins_->emplace_back(go->id(), pointer);
    if (!id.empty()) {
        // The id goes into the scope of the file that holds this entry, so an instance's id is
        // visible to its neighbours, not inside the template. The first object keeps a repeated
        // id; the second is still built, but references find the first.
        auto& slot = scope.ids[id];
        if (slot)
            Fault(where + ": key 'id': id '" + id + "' is used twice in this file");
        else
            slot = go;
    }

    std::string tag;
    // This and the keys below are applied only when present, so an instance keeps the template's
    // value for those it leaves out.
    if (text("tag", tag, where)) go->SetTag(tag);
    if (auto it = j.find("layer"); it != j.end()) {
        int layer = -1;
        std::string what;
        if (it->is_string()) {
            layer = content_.LayerIndex(it->get<std::string>());
            if (layer < 0)
                Fault(where + ": key 'layer': unknown layer '" + it->get<std::string>() +
                      "' (see layers.json)");
        } else if (!JsonToInt(*it, layer, what) || layer < 0 || layer > 31) {
            // JsonToInt may have stored a number such as 40 before the range test failed; the
            // reset keeps it from being applied below.
            layer = -1;
            Fault(where + ": key 'layer': expected a layer name or a number 0..31, got " + DescribeJson(*it));
        }
        if (layer >= 0) go->SetLayer(layer);
    }
    if (auto it = j.find("active"); it != j.end()) {
        if (it->is_boolean())
            go->SetActive(it->get<bool>());
        else
            Fault(where + ": key 'active': expected true or false, got " + DescribeJson(*it));
    }
    // The order must match the k tests in the loop.
    const char* vectors[] = {"position", "rotation", "scale"};
    for (int k = 0; k < 3; ++k) {
        auto it = j.find(vectors[k]);
        if (it == j.end()) continue;
        Vec3 v;
        std::string what;
        // A faulty vector leaves that part of the transform as it was, and the other two are still
        // read.
        if (!JsonToVec3(*it, v, what)) {
            Fault(where + ": key '" + vectors[k] + "': " + what);
            continue;
        }
        // All three are relative to the parent. Rotation is given as Euler angles and stored as a
        // quaternion.
        if (k == 0)
            go->transform().SetLocalPosition(v);
        else if (k == 1)
            go->transform().SetLocalRotation(EulerToQuat(v));
        else
            go->transform().SetLocalScale(v);
    }

    if (auto list = j.find("components"); list != j.end()) {
        if (!list->is_array())
            Fault(where + ": key 'components': expected a list, got " + DescribeJson(*list));
        for (std::size_t i = 0; list->is_array() && i < list->size(); ++i) {
            const json& entry = (*list)[i];
            const std::string at_i = where + ": components[" + std::to_string(i) + "]";
            auto type = entry.is_object() ? entry.find("type") : entry.end();
            if (type == entry.end() || !type->is_string()) {
                Fault(at_i + ": expected {\"type\": \"ComponentType\", ...}, got " + DescribeJson(entry));
                continue;
            }
            const std::string typeName = type->get<std::string>();
            const std::string cwhere = where + ": " + typeName;
            // Stays null when the key is missing or has the wrong form; the component then keeps
            // the enabled state it has.
            const json* enabled = nullptr;
            if (auto e = entry.find("enabled"); e != entry.end()) {
                if (e->is_boolean())
                    enabled = &*e;
                else
                    Fault(cwhere + ": field 'enabled': expected true or false, got " + DescribeJson(*e));
            }
            GameObject* target = go;
            // Only an instance can aim an entry at an object inside its template. On a plain
            // object "path" is not skipped by the reader in ApplyFields, so it is reported unless
            // the component has such a field.
            if (auto p = entry.find("path"); instance && p != entry.end()) {
                Transform* t = p->is_string() ? go->transform().Find(p->get<std::string>()) : nullptr;
                if (!t) {
                    Fault(cwhere + ": field 'path': " + DescribeJson(*p) +
                          " names no object inside the template");
                    continue;
                }
                target = &t->gameObject();
            }
            // In an instance an entry changes the template's component of that type, or adds one
            // if there is none. On a plain object each entry adds a component, so two entries of
            // one type give two.
            Component* c = instance ? FirstOfType(*target, typeName) : nullptr;
            if (c) {
                if (enabled) c->SetEnabled(enabled->get<bool>());
            } else {
                std::unique_ptr<Component> made = ComponentRegistry::Get().Create(typeName);
                if (!made) {
                    Fault(cwhere + ": unknown component type '" + typeName + "'");
                    continue;
                }
                // Set before attaching, so the component joins the object already in its enabled
                // or disabled state.
                if (enabled) made->SetEnabled(enabled->get<bool>());
                c = target->AddComponent(std::move(made));
            }
            // The template's own entries were queued during BuildTemplate above, ahead of this
            // one. ApplyFields keeps that order, so the instance's values are written over the
            // template's.
            pending_.push_back({c, &entry, &scope, cwhere, instance});
        }
    }

    if (auto list = j.find("children"); list != j.end()) {
        if (!list->is_array()) Fault(where + ": key 'children': expected a list, got " + DescribeJson(*list));
        // For an instance these children are added to the template's root beside its own. A
        // refused child does not stop its siblings.
        for (std::size_t i = 0; list->is_array() && i < list->size(); ++i)
            BuildObject((*list)[i], scope, scene, &go->transform(), path,
                        "children[" + std::to_string(i) + "]",
                        pointer.empty() ? std::string() : pointer + "/children/" + std::to_string(i));
    }
    return go;
}

// Call after building. Works through the queue in order with a new reader for each entry, so one
// component's faults do not affect the next.
void SceneBuilder::ApplyFields() {
    // Keys BuildObject has already dealt with, which the reader must not report as unknown.
    const std::vector<std::string> plain{"type", "enabled"}, instance{"type", "enabled", "path"};
    for (const Pending& p : pending_) {
        JsonReader reader(*p.entry, *p.scope, p.where, errors_, p.instance ? instance : plain, mode_);
        p.component->Reflect(reader);
        // Must follow Reflect, because unknown keys are those that Reflect did not visit.
        reader.Finish();
    }
    // Entries are applied once; a second call finds nothing to do until more has been built.
    pending_.clear();
}

}  // namespace engine
