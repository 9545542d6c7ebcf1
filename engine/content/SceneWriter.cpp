/*
 * Builds scene JSON from live objects alone, with no earlier file to preserve. It works in two
 * passes over the given roots: the first gives each object in the trees a unique id, the second
 * writes objects, components and children recursively. While a component reflects, JsonWriter
 * calls back into the same Writer to name references, which is why the ids must exist beforehand.
 */
#include "engine/content/SceneWriter.h"

#include <set>
#include <unordered_map>

#include "engine/content/Content.h"
#include "engine/content/JsonFields.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using nlohmann::json;

class Writer final : public WriteContext {
  public:
    explicit Writer(const Content* content) : content_(content) {}

    // An insert that fails means the id is taken, so a number is added until one is free: three
    // objects named Gate get Gate, Gate-2 and Gate-3. Unnamed objects are numbered the same way
    // from "object".
    void AssignIds(const GameObject& go) {
        std::string id = go.name().empty() ? "object" : go.name();
        for (int n = 2; !used_.insert(id).second; ++n)
            id = (go.name().empty() ? "object" : go.name()) + "-" + std::to_string(n);
        ids_[go.id().index] = {go.id(), id};
        for (const Transform* c : go.transform().children()) AssignIds(c->gameObject());
    }

    // AssignIds must have covered this object, because IdOf dereferences the lookup without a
    // check.
    json Object(const GameObject& go) {
        json j = json::object();
        j["id"] = IdOf(go);
        j["name"] = go.name();
        j["tag"] = go.tag();
        const std::string& layer = LayerName(go.layer());
        // Without content, or for a layer with no name, the layer's number is written instead.
        if (layer.empty())
            j["layer"] = go.layer();
        else
            j["layer"] = layer;
        j["active"] = go.activeSelf();
        const Vec3 p = go.transform().localPosition(), e = go.transform().localEulerAngles(),
                   s = go.transform().localScale();
        j["position"] = {p.x, p.y, p.z};
        j["rotation"] = {e.x, e.y, e.z};
        j["scale"] = {s.x, s.y, s.z};
        json components = json::array();
        for (const auto& c : go.components()) {
            if (c->destroyRequested()) continue;
            json cj = json::object();
            cj["type"] = c->TypeName();
            cj["enabled"] = c->enabled();
            // Reflect writes into the same JSON object, so the fields sit beside "type" and
            // "enabled" rather than in a nested object.
            JsonWriter writer(cj, *this);
            c->Reflect(writer);
            components.push_back(std::move(cj));
        }
        j["components"] = std::move(components);
        json children = json::array();
        for (const Transform* c : go.transform().children())
            if (!c->gameObject().destroyRequested()) children.push_back(Object(c->gameObject()));
        j["children"] = std::move(children);
        return j;
    }

    // The parameter type is qualified because the member function Object hides the class name
    // here.
    json NameRef(const engine::Object& target) override {
        const GameObject* go = dynamic_cast<const GameObject*>(&target);
        const Component* c = go ? nullptr : dynamic_cast<const Component*>(&target);
        if (c) go = &c->gameObject();
        json j;
        if (const std::string* id = FindId(*go)) {
            j["ref"] = *id;
        } else if (std::string path = content_ ? content_->PrefabPath(*go) : std::string(); !path.empty()) {
            j["prefab"] = path;
        } else {
            return nullptr;  // outside what is written
        }
        if (c) j["component"] = c->TypeName();
        return j;
    }

    const std::string& LayerName(int layer) const override {
        // Static, so that the returned reference outlives the call.
        static const std::string none;
        return content_ ? content_->LayerName(layer) : none;
    }

  private:
    const std::string* FindId(const GameObject& go) const {
        auto it = ids_.find(go.id().index);
        return it != ids_.end() && it->second.first == go.id() ? &it->second.second : nullptr;
    }
    std::string IdOf(const GameObject& go) const { return *FindId(go); }

    const Content* content_;
    std::set<std::string> used_;
    std::unordered_map<std::uint32_t, std::pair<ObjectId, std::string>> ids_;
};

}  // namespace

json WriteObjects(const std::vector<const GameObject*>& roots, const Content* content) {
    Writer writer(content);
    // All roots get their ids before any is written, so an object in the first tree can refer to
    // one in the last.
    for (const GameObject* r : roots) writer.AssignIds(*r);
    json objects = json::array();
    for (const GameObject* r : roots) objects.push_back(writer.Object(*r));
    return json{{"objects", std::move(objects)}};
}

json WriteScene(const Scene& scene, const Content* content) {
    std::vector<const GameObject*> roots;
    for (const GameObject* r : scene.rootObjects())
        if (!r->destroyRequested()) roots.push_back(r);
    return WriteObjects(roots, content);
}

}  // namespace engine
