/*
 * Writes changes of live objects back into the JSON document they were built from, touching as
 * little of it as possible. The link between the two is origins_, which maps a live object to the
 * JSON pointer of its entry, so entries must keep their positions while the document is held. A
 * write first climbs from the object to the entry that owns it, then reads the live value through
 * Reflect or the transform, compares it with the document or with the template's counterpart, and
 * merges or erases one key. Nothing reaches the disk until Save turns the document into text and
 * replaces the file.
 */
#include "engine/content/SceneDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/content/Content.h"
#include "engine/content/JsonFields.h"
#include "engine/core/JsonText.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using nlohmann::json;

// The shortest decimal that reads back as the same float: an edit of 0.1 writes 0.1, not 0.10000000149.
double ShortestFloat(double v) {
    const float f = float(v);
    // A NaN or an infinity has no decimal to search for and goes back as it came.
    if (!std::isfinite(f)) return v;
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so the search ends there.
    // For 14.25 the tries are 1e+01, 14, 14.2 and then 14.25, which reads back equal and is
    // returned as a double.
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, double(f));
        if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
    }
    return double(f);
}

// Both sides are narrowed to float first: the file's 0.1 is a double and the live 0.1f widens to
// 0.10000000149, yet they count as the same number. A null `old`, meaning an absent key, is no
// number and so is not the same as any value.
bool SameNumber(const OrderedJson& old, const json& value) {
    return old.is_number() && value.is_number() && float(old.get<double>()) == float(value.get<double>());
}

// Takes out the null holes that Remove leaves. Only lists under "objects" and "children" are
// filtered; a null elsewhere, such as a reference that has no name, is a value and stays. The
// filtering comes before the descent, so the walk does not enter entries that were dropped.
void StripRemoved(OrderedJson& j) {
    if (j.is_object()) {
        for (const char* key : {"objects", "children"}) {
            auto it = j.find(key);
            if (it == j.end() || !it->is_array()) continue;
            OrderedJson kept = OrderedJson::array();
            for (auto& e : *it)
                if (!e.is_null()) kept.push_back(std::move(e));
            *it = std::move(kept);
        }
        for (auto& [k, v] : j.items()) StripRemoved(v);
    } else if (j.is_array()) {
        for (auto& v : j) StripRemoved(v);
    }
}

// Splits a reference target into its object and, when the target is a component, that component;
// `component` is null for a plain object. The result is null for a target of neither kind, and
// both NameRef methods dereference it, so they must be given one or the other.
const GameObject* ObjectOf(const Object& target, const Component** component) {
    const GameObject* go = dynamic_cast<const GameObject*>(&target);
    *component = go ? nullptr : dynamic_cast<const Component*>(&target);
    if (*component) go = &(*component)->gameObject();
    return go;
}

// References named as the file names them: by the id of an object of this file, or by template path.
class FileNames final : public WriteContext {
  public:
    FileNames(const SceneDocument& doc, Content& content) : doc_(doc), content_(content) {}
    // The file's own id comes first, then the template path; an object with neither, such as one
    // made while playing, is written as null. A reference to a component also carries its type, as
    // in {"ref": "gate", "component": "Door"}, since the id names only the object.
    json NameRef(const Object& target) override {
        const Component* c = nullptr;
        const GameObject* go = ObjectOf(target, &c);
        json j;
        if (std::string id = doc_.IdOf(*go); !id.empty())
            j["ref"] = id;
        else if (std::string path = content_.PrefabPath(*go); !path.empty())
            j["prefab"] = path;
        else
            return nullptr;
        if (c) j["component"] = c->TypeName();
        return j;
    }
    const std::string& LayerName(int layer) const override { return content_.LayerName(layer); }

  private:
    // Held by reference, so a FileNames must not outlive its document; it is made on the stack for
    // one reflection.
    const SceneDocument& doc_;
    Content& content_;
};

// Builds the names from `go` up to, but not including, `root`: a Hand under an Arm under the root
// gives "Arm/Hand", and the root itself gives an empty path with true. On false, `path` holds the
// names up to the top of the wrong tree and must not be used.
bool PathFrom(const GameObject& root, const GameObject& go, std::string& path) {
    path.clear();
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        if (&t->gameObject() == &root) return true;
        path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
    }
    return false;
}

// References named relative to the tree they point into, so that an instance and its template compare.
class RelativeNames final : public WriteContext {
  public:
    RelativeNames(const GameObject& root, Content& content) : root_(root), content_(content) {}
    // When an instance points at its own child Arm and its template at the template's Arm, both
    // become {"local": "Arm"} and compare equal, although the objects differ. The index of an
    // object outside the tree serves only to tell targets apart; this form is for comparing and is
    // not written to the file.
    json NameRef(const Object& target) override {
        const Component* c = nullptr;
        const GameObject* go = ObjectOf(target, &c);
        json j;
        std::string path;
        if (PathFrom(root_, *go, path))
            j["local"] = path;
        else if (std::string prefab = content_.PrefabPath(*go); !prefab.empty())
            j["prefab"] = prefab;
        else
            j["object"] = go->id().index;
        if (c) j["component"] = c->TypeName();
        return j;
    }
    const std::string& LayerName(int layer) const override { return content_.LayerName(layer); }

  private:
    const GameObject& root_;
    Content& content_;
};

// The context decides how references are named, so the same component gives different JSON for the
// file and for a comparison. Both sides of a comparison must therefore use the same kind of
// context.
json ReflectedJson(Component& c, WriteContext& context) {
    json out = json::object();
    JsonWriter writer(out, context);
    c.Reflect(writer);
    return out;
}

// Components already asked to be destroyed are passed over, so a replacement added before the old
// one is gone is the one found. The type name must match exactly.
Component* FirstOfType(const GameObject& go, const std::string& type) {
    for (auto& c : go.components())
        if (!c->destroyRequested() && type == c->TypeName()) return c.get();
    return nullptr;
}

// An absent path, or one that is not a string, stands for the root of the instance.
std::string EntryPath(const OrderedJson& component) {
    auto p = component.find("path");
    return p != component.end() && p->is_string() ? p->get<std::string>() : std::string();
}

OrderedJson Vec3Json(Vec3 v) {
    return OrderedJson::array({ShortestFloat(v.x), ShortestFloat(v.y), ShortestFloat(v.z)});
}

}  // namespace

std::string CanonicalText(const OrderedJson& document) {
    return JsonText(document, 1, true) + "\n";
}

bool ReadOrderedJsonFile(const std::string& path, OrderedJson& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value instead of a throw, which
    // carries no position; hence the second parse below.
    out = OrderedJson::parse(text.str(), nullptr, false);
    if (out.is_discarded()) {
        // Parse again with exceptions only to learn where it failed.
        try {
            out = OrderedJson::parse(text.str());
        } catch (const std::exception& e) {
            error = path + ": " + e.what();
            return false;
        }
        error = path + ": not JSON";
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    const std::string temp = path + ".tmp";
    {
        // The block closes the stream before the rename, since some platforms refuse to rename an
        // open file. The flush comes before the check because a full disk may show only when the
        // buffer is written out.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = temp + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = path + ": cannot be replaced (" + ec.message() + ")";
        // The message above is already built, so the error code can be reused here without losing
        // the reason for the failure.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Recurses so that each leaf is judged against the old value at the same key or index. Merging
// {"a": 3, "b": 1, "c": 5} into {"b": 1, "a": 2.0} gives {"b": 1, "a": 3.0, "c": 5}: b keeps its
// place, a stays a decimal number and c is added last.
OrderedJson MergeValue(const OrderedJson& old, const json& value) {
    if (value.is_object()) {
        OrderedJson out = old.is_object() ? old : OrderedJson::object();
        // Keys the new value no longer has go; kept keys stay where they were; new keys come last.
        for (auto it = out.begin(); it != out.end();)
            it = value.contains(it.key()) ? std::next(it) : out.erase(it);
        for (auto& [k, v] : value.items()) {
            auto at = out.find(k);
            out[k] = MergeValue(at != out.end() ? *at : OrderedJson(), v);
        }
        return out;
    }
    if (value.is_array()) {
        OrderedJson out = OrderedJson::array();
        // Elements are paired by index and the new length wins: extra old elements are dropped,
        // and extra new ones are merged into null, as if their key were new.
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(MergeValue(old.is_array() && i < old.size() ? old[i] : OrderedJson(), value[i]));
        return out;
    }
    if (value.is_number()) {
        if (SameNumber(old, value)) return old;
        const double d = value.is_number_float() ? ShortestFloat(value.get<double>()) : value.get<double>();
        // A whole number is written as an integer unless the old value had a decimal point: 14.0
        // changed to 15 becomes 15.0, while 14 changed to 15, or a new key holding 15, becomes 15.
        // The bound keeps the conversion to an integer in range; larger values stay doubles.
        const bool integral = std::floor(d) == d && std::fabs(d) < 1e9;
        if (integral && !old.is_number_float()) return OrderedJson(std::int64_t(d));
        return OrderedJson(d);
    }
    if (old == OrderedJson(value)) return old;
    return OrderedJson(value);
}

bool SceneDocument::Open(Content& content, const std::string& path, std::string& error) {
    const auto* origins = content.Origins(path);
    if (!origins) {
        error = path + ": not loaded from its file in this run";
        return false;
    }
    return Open(content, path, *origins, error);
}

bool SceneDocument::Open(Content& content, const std::string& path,
                         const std::vector<std::pair<ObjectId, std::string>>& origins, std::string& error) {
    OrderedJson doc;
    std::string full;
    if (!content.Locate(path, full, error) ||
        !ReadOrderedJsonFile(content.dir().empty() ? path : content.dir() + "/" + path, doc, error))
        return false;
    // The members change only after the file has been read and parsed into a local, so a failed
    // Open leaves the earlier document and its bindings in place.
    content_ = &content;
    path_ = path;
    doc_ = std::move(doc);
    origins_.clear();
    // The index is only the lookup key. The full id is kept beside it, because Entry and Contains
    // compare the whole id before they accept a match.
    for (auto& [id, pointer] : origins) origins_[id.index] = {id, pointer};
    return true;
}

// Nothing is read here, so this overload cannot fail. The pointers in `origins` are positions, so
// `document` must have the same layout of entries as the one they were recorded from.
void SceneDocument::Open(Content& content, const std::string& path, OrderedJson document,
                         const std::vector<std::pair<ObjectId, std::string>>& origins) {
    content_ = &content;
    path_ = path;
    doc_ = std::move(document);
    origins_.clear();
    for (auto& [id, pointer] : origins) origins_[id.index] = {id, pointer};
}

GameObject* SceneDocument::FindId(const std::string& id) const {
    // IdOf also gives an empty string for an object without an id, so without this check an empty
    // search would match the first such object.
    if (id.empty()) return nullptr;
    for (auto& [index, origin] : origins_) {
        // Objects that are no longer alive are passed over. The id is read from the document at
        // each call, so it follows SetDocument.
        auto* go = dynamic_cast<GameObject*>(Object::Find(origin.first));
        if (go && IdOf(*go) == id) return go;
    }
    return nullptr;
}

GameObject* SceneDocument::EntryObject(const GameObject& object) const {
    // Entry is not const because it hands out a writable pointer; here its result is only tested.
    auto* self = const_cast<SceneDocument*>(this);
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (self->Entry(t->gameObject())) return &t->gameObject();
    return nullptr;
}

bool SceneDocument::AddComponent(const GameObject& object, const std::string& type, std::string& error) {
    Place place;
    if (!Locate(object, place, error)) return false;
    // Inside an instance, an entry is told by its type and path, so one for a type the template
    // already has would be an override and not a new component. That is why the template is asked
    // first.
    if (place.instanceRoot) {
        const GameObject* counterpart = Counterpart(place, error);
        if (!counterpart) return false;
        if (FirstOfType(*counterpart, type)) {
            error = "the template already gives '" + object.name() + "' a " + type;
            return false;
        }
    }
    // An absent key comes into being here as null, which the next line turns into an empty list.
    OrderedJson& components = (*place.entry)["components"];
    if (!components.is_array()) components = OrderedJson::array();
    OrderedJson entry = OrderedJson::object();
    entry["type"] = type;
    // A component added to the Hand under Arm in an instance is stored in the instance root's
    // entry with the path "Arm/Hand"; one on the root itself has no path.
    if (!place.inner.empty()) entry["path"] = place.inner;
    components.push_back(std::move(entry));
    return true;
}

std::string SceneDocument::Text() const {
    // The holes are taken out of a copy. In doc_ they must stay, or every later entry would move
    // down and the pointers in origins_ would name the wrong ones after a save.
    OrderedJson copy = doc_;
    StripRemoved(copy);
    return CanonicalText(copy);
}

bool SceneDocument::Save(std::string& error) const {
    if (!content_) {
        error = "no scene file is open";
        return false;
    }
    // Written where its links lead (inside the folder), so that a linked file stays a link.
    std::string full;
    return content_->Locate(path_, full, error) && WriteTextFile(full, Text(), error);
}

// Gives null when the object is not bound, when its index now belongs to another id, or when the
// pointer leads to nothing or to a hole left by Remove. The result points into doc_, so do not
// keep it across AddInstance or SetDocument, which can move or replace the entries.
OrderedJson* SceneDocument::Entry(const GameObject& object) {
    auto it = origins_.find(object.id().index);
    if (it == origins_.end() || !(it->second.first == object.id())) return nullptr;
    const OrderedJson::json_pointer pointer(it->second.second);
    if (!doc_.contains(pointer)) return nullptr;
    OrderedJson& entry = doc_[pointer];
    return entry.is_object() ? &entry : nullptr;
}

// Asks only the bindings, of the object and then of each ancestor, and not the document. An object
// whose entry was taken out by Remove therefore still counts as contained, whereas Entry gives
// null for it.
bool SceneDocument::Contains(const GameObject& object) const {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        auto it = origins_.find(t->gameObject().id().index);
        if (it != origins_.end() && it->second.first == t->gameObject().id()) return true;
    }
    return false;
}

std::string SceneDocument::IdOf(const GameObject& object) const {
    auto* self = const_cast<SceneDocument*>(this);
    const OrderedJson* entry = self->Entry(object);
    if (!entry) return {};
    auto id = entry->find("id");
    return id != entry->end() && id->is_string() ? id->get<std::string>() : std::string();
}

// Climbs until the nearest object that has an entry, collecting the names passed on the way. For
// the Hand under Arm in an instance named Robot, the entry is Robot's, `inner` is "Arm/Hand" and
// `instanceRoot` is Robot. For an object with its own plain entry, `inner` is empty and
// `instanceRoot` stays null.
bool SceneDocument::Locate(const GameObject& object, Place& place, std::string& error) {
    place = {};
    std::string inner;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (OrderedJson* entry = Entry(go)) {
            const bool instance = entry->contains("template");
            if (!inner.empty() && !instance) break;  // made while playing, under an object of the file
            place.entry = entry;
            place.inner = inner;
            if (instance) place.instanceRoot = &go;
            return true;
        }
        inner = go.name() + (inner.empty() ? "" : "/" + inner);
    }
    error = "'" + object.name() + "' is not an object of " + path_;
    return false;
}

// Finds the object in the template that matches the place, by the same path of names. Call it only
// when `instanceRoot` is set, since it reads the entry's "template" key. A renamed or moved child
// no longer matches its path, and that gives null with an error.
const GameObject* SceneDocument::Counterpart(const Place& place, std::string& error) {
    const std::string templatePath = (*place.entry)["template"].get<std::string>();
    GameObject* proto = content_->Prefab(place.instanceRoot->world(), templatePath, &error);
    if (!proto) return nullptr;
    if (place.inner.empty()) return proto;
    Transform* t = proto->transform().Find(place.inner);
    if (!t) error = templatePath + " has no object '" + place.inner + "'";
    return t ? &t->gameObject() : nullptr;
}

nlohmann::json SceneDocument::FieldsJson(Component& component) const {
    FileNames names(*this, *content_);
    return ReflectedJson(component, names);
}

bool SceneDocument::WriteField(Component& component, const std::string& field, std::string& error) {
    Place place;
    if (!Locate(component.gameObject(), place, error)) return false;
    FileNames names(*this, *content_);
    // The whole component is reflected and the one field picked out, so `field` has to be a
    // top-level name of its Reflect.
    json live = ReflectedJson(component, names);
    auto value = live.find(field);
    if (value == live.end()) {
        error = std::string(component.TypeName()) + " has no field '" + field + "'";
        return false;
    }
    OrderedJson& components = (*place.entry)["components"];
    if (!components.is_array()) components = OrderedJson::array();
    const std::string type = component.TypeName();

    if (!place.instanceRoot) {
        // The n-th component of this type on the object is the n-th entry of this type.
        int nth = 0;
        // Components waiting for destruction are not counted, so that they do not shift the live
        // ones against the entries.
        for (auto& c : component.gameObject().components()) {
            if (c.get() == &component) break;
            if (!c->destroyRequested() && type == c->TypeName()) ++nth;
        }
        // The count goes down only on entries of the same type. For the second Light nth is 1: the
        // first Light entry lowers it to 0 and is skipped, and the second is written.
        for (auto& entry : components) {
            if (!entry.is_object() || entry.value("type", "") != type || nth-- > 0) continue;
            entry[field] = MergeValue(entry.contains(field) ? entry[field] : OrderedJson(), *value);
            return true;
        }
        // The object has fewer entries of this type than live components, so one is appended with
        // just its type and this field.
        OrderedJson entry = OrderedJson::object();
        entry["type"] = type;
        entry[field] = MergeValue(OrderedJson(), *value);
        components.push_back(std::move(entry));
        return true;
    }

    // A template instance: the override is written only while it differs from the template.
    const GameObject* counterpart = Counterpart(place, error);
    if (!counterpart) return false;
    // Null when the instance adds this component itself. Then there is nothing to compare with,
    // and the field is written whatever its value.
    Component* protoComponent = FirstOfType(*counterpart, type);
    // An override entry carries only type and path, so it cannot tell a second component of the
    // same type from the first.
    if (FirstOfType(component.gameObject(), type) != &component) {
        error = "only the first " + type + " of a template's object can be overridden";
        return false;
    }
    bool same = false;
    if (protoComponent) {
        // Each side is named from the root of its own tree, also when the component sits deeper;
        // otherwise references within the tree would differ by path alone.
        RelativeNames liveNames(*place.instanceRoot, *content_);
        RelativeNames protoNames(*Counterpart(Place{place.entry, "", place.instanceRoot}, error), *content_);
        same =
            ReflectedJson(component, liveNames)[field] == ReflectedJson(*protoComponent, protoNames)[field];
    }
    // The list's size stands for no entry found. The loop does not stop at a match, so with
    // duplicates the last one is taken.
    std::size_t at = components.size();
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].is_object() && components[i].value("type", "") == type &&
            EntryPath(components[i]) == place.inner)
            at = i;
    if (same) {
        if (at == components.size()) return true;
        components[at].erase(field);
        // One key left means only the type, two mean type and path: such an entry overrides
        // nothing and goes. {"type": "Light", "path": "Arm", "range": 5} loses its range, has two
        // keys left and is removed; had it also held "enabled", it would stay.
        if (protoComponent && components[at].size() == (place.inner.empty() ? 1u : 2u))
            components.erase(components.begin() + std::ptrdiff_t(at));
        if (components.empty()) place.entry->erase("components");
        return true;
    }
    if (at == components.size()) {
        OrderedJson entry = OrderedJson::object();
        entry["type"] = type;
        if (!place.inner.empty()) entry["path"] = place.inner;
        components.push_back(std::move(entry));
    }
    OrderedJson& entry = components[at];
    entry[field] = MergeValue(entry.contains(field) ? entry[field] : OrderedJson(), *value);
    return true;
}

bool SceneDocument::WritePosition(const GameObject& object, std::string& error) {
    return WriteTransform(object, "position", error);
}

bool SceneDocument::WriteTransform(const GameObject& object, const std::string& key, std::string& error) {
    Place place;
    if (!Locate(object, place, error)) return false;
    // The format has places for component overrides inside an instance, but the transform keys
    // belong to the entry itself, which is the root's.
    if (!place.inner.empty()) {
        error = "'" + object.name() + "' lies inside a template instance: only its root's " + key +
                " is in the scene file";
        return false;
    }
    const Transform& t = object.transform();
    // Any key other than "position" and "rotation" is read as the scale, so callers must pass one
    // of the three names.
    const auto valueOf = [&](const Transform& of) {
        return key == "position"   ? of.localPosition()
               : key == "rotation" ? of.localEulerAngles()
                                   : of.localScale();
    };
    // Angles name a rotation: the same rotation is the same value, however its angles read.
    const auto same = [&](const Transform& a, const Vec3& b) {
        if (key != "rotation") return valueOf(a) == b;
        // A quaternion and its negative are the same rotation, hence the absolute value: 0 and 360
        // degrees give a dot product of -1 and count as equal. The small margin absorbs rounding
        // in the conversion from angles.
        return std::fabs(glm::dot(a.localRotation(), EulerToQuat(b))) > 1.0f - 1e-6f;
    };
    OrderedJson& entry = *place.entry;
    Vec3 fileValue = key == "scale" ? Vec3(1.0f) : Vec3(0.0f);  // what an absent key means
    if (place.instanceRoot) {
        const GameObject* proto = Counterpart(place, error);
        if (!proto) return false;
        fileValue = valueOf(proto->transform());
    }
    if (auto it = entry.find(key); it != entry.end() && it->is_array() && it->size() == 3) {
        const Vec3 old(float(it->at(0).get<double>()), float(it->at(1).get<double>()),
                       float(it->at(2).get<double>()));
        if (same(t, old)) return true;  // unchanged: keep the file's own form
    } else if (same(t, fileValue)) {
        return true;  // still what the absent key (or the template) gives
    }
    // Reached when the entry holds a different value and the object is back at its template's, so
    // the override is dropped. A plain object moved back to the origin gets an explicit [0, 0, 0]
    // instead.
    if (place.instanceRoot && same(t, fileValue)) {
        entry.erase(key);
        return true;
    }
    const Vec3 v = valueOf(t);
    json value = json::array({v.x, v.y, v.z});
    // Merging works on each coordinate, so [14.0, 0, 3] with x moved to 15 becomes [15.0, 0, 3].
    entry[key] = MergeValue(entry.contains(key) ? entry[key] : OrderedJson(), value);
    return true;
}

bool SceneDocument::WriteActive(const GameObject& object, std::string& error) {
    Place place;
    if (!Locate(object, place, error)) return false;
    if (!place.inner.empty()) {
        error = "'" + object.name() +
                "' lies inside a template instance: only its root's activity is in the file";
        return false;
    }
    OrderedJson& entry = *place.entry;
    bool given = true;
    if (place.instanceRoot) {
        const GameObject* proto = Counterpart(place, error);
        if (!proto) return false;
        given = proto->activeSelf();
    }
    // The key goes when it would only repeat the default or the template. A plain object that
    // already states its activity keeps the key: "active": false switched on becomes "active":
    // true and does not vanish.
    if (object.activeSelf() == given && !(entry.contains("active") && !place.instanceRoot))
        entry.erase("active");
    else
        entry["active"] = object.activeSelf();
    return true;
}

bool SceneDocument::AddInstance(const GameObject& object, const std::string& templatePath,
                                std::string& error) {
    OrderedJson& objects = doc_["objects"];
    if (!objects.is_array()) {
        error = path_ + ": has no \"objects\" list";
        return false;
    }
    // An id not yet used in the file: the object's name, then name-2, name-3, ...
    std::vector<std::string> used;
    // Looks only at object entries and their children, at any depth; an "id" inside component data
    // does not count as used.
    std::function<void(const OrderedJson&)> collect = [&](const OrderedJson& j) {
        if (j.is_object()) {
            if (auto id = j.find("id"); id != j.end() && id->is_string())
                used.push_back(id->get<std::string>());
            if (auto c = j.find("children"); c != j.end()) collect(*c);
        } else if (j.is_array()) {
            for (auto& e : j) collect(e);
        }
    };
    collect(objects);
    std::string base;
    for (char ch : object.name())
        base += ch == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(ch)));
    if (base.empty()) base = "object";
    std::string id = base;
    // "Iron Gate" becomes "iron-gate"; if that is taken, "iron-gate-2" is tried, then
    // "iron-gate-3". An object without a name starts from "object".
    for (int n = 2; std::find(used.begin(), used.end(), id) != used.end(); ++n)
        id = base + "-" + std::to_string(n);
    OrderedJson entry = OrderedJson::object();  // in the level generator's key order
    entry["template"] = templatePath;
    entry["id"] = id;
    entry["name"] = object.name();
    entry["position"] = Vec3Json(object.transform().localPosition());
    // Taken before the append, when the size is the index the new entry will get: with three
    // entries the pointer is "/objects/3". Holes count too, so it stays right after a Remove.
    const std::string pointer = "/objects/" + std::to_string(objects.size());
    objects.push_back(std::move(entry));
    // Bound at once, so later writes find the new entry as they find loaded ones. Only the
    // position was stored above; rotation and scale need a WriteTransform each.
    origins_[object.id().index] = {object.id(), pointer};
    return true;
}

// The children held in the entry go with it, and Entry gives null for them too. The binding stays,
// so putting an earlier document back with SetDocument makes the object writable again.
bool SceneDocument::Remove(const GameObject& object, std::string& error) {
    OrderedJson* entry = Entry(object);
    if (!entry) {
        error = "'" + object.name() + "' is not an entry of " + path_;
        return false;
    }
    *entry = nullptr;  // a hole, left out of the text, so the other entries' pointers stay
    return true;
}

// Returns -1 when a template cannot be had; what was dropped from entries before that point stays
// dropped.
int SceneDocument::DropRedundantOverrides(std::string& error) {
    int dropped = 0;
    for (auto& [index, origin] : origins_) {
        GameObject* go = dynamic_cast<GameObject*>(Object::Find(origin.first));
        if (!go) continue;
        OrderedJson* entry = Entry(*go);
        if (!entry || !entry->contains("template") || !entry->contains("components")) continue;
        Place root{entry, "", go};
        const GameObject* protoRoot = Counterpart(root, error);
        if (!protoRoot) return -1;
        OrderedJson& components = (*entry)["components"];
        for (auto& c : components) {
            if (!c.is_object() || !c.contains("type")) continue;
            const std::string type = c["type"].get<std::string>(), inner = EntryPath(c);
            const Transform* liveT = inner.empty() ? &go->transform() : go->transform().Find(inner);
            const Transform* protoT =
                inner.empty() ? &protoRoot->transform() : protoRoot->transform().Find(inner);
            Component* live = liveT ? FirstOfType(liveT->gameObject(), type) : nullptr;
            Component* proto = protoT ? FirstOfType(protoT->gameObject(), type) : nullptr;
            if (!live || !proto) continue;  // a component the instance adds: every field is its own
            RelativeNames liveNames(*go, *content_), protoNames(*protoRoot, *content_);
            const json a = ReflectedJson(*live, liveNames), b = ReflectedJson(*proto, protoNames);
            for (auto it = c.begin(); it != c.end();) {
                const std::string& k = it.key();
                // Type and path say which component is meant and are not overrides, and "enabled"
                // is kept whatever it holds. A key the component does not reflect is kept as well,
                // since there is no live value to compare.
                if (k != "type" && k != "path" && k != "enabled" && a.contains(k) && a[k] == b[k]) {
                    // Erasing from a key-ordered object moves the later keys down, so the walk
                    // goes on from the returned iterator and asks for the end again each time.
                    it = c.erase(it);
                    ++dropped;
                } else {
                    ++it;
                }
            }
        }
        OrderedJson kept = OrderedJson::array();
        for (auto& c : components)
            if (!c.is_object() || c.size() > (EntryPath(c).empty() ? 1u : 2u)) kept.push_back(c);
        // The key is taken away only when a list that had entries lost them all; a list that was
        // already empty in the file stays as it was.
        if (kept.empty() && !components.empty())
            entry->erase("components");
        else
            components = std::move(kept);
    }
    return dropped;
}

}  // namespace engine
