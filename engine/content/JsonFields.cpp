/*
 * Reads a component's reflected fields from a JSON object and writes them back to one, through two
 * visitors driven by the same Reflect calls. Both keep a stack whose top is the node being read or
 * filled; the Begin and End hooks push and pop it and must stay paired. The reader finds a key by
 * field name, converts it, and on a mismatch adds a message with the field's full path to the
 * caller's list and carries on. The context resolves names to object ids for the reader and names
 * objects for the writer. The reader's Finish belongs after the last field, as it looks for keys
 * nobody visited.
 */
#include "engine/content/JsonFields.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/content/JsonValues.h"
#include "engine/content/Methods.h"
#include "engine/core/JsonText.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/curve/CurveJson.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

using nlohmann::json;

// Used for a node that is not an object, so lookups find nothing and fields keep their values.
// Static because frames store a pointer to it.
const json& EmptyObject() {
    static const json empty = json::object();
    return empty;
}

// Components marked for destruction are passed over, so a reference by type name cannot bind to
// one about to go. Of two with the same type the first in component order wins; the name must
// match exactly, so a base class name does not find a derived component.
Component* FindComponentByType(GameObject& go, std::string_view type) {
    for (auto& c : go.components())
        if (!c->destroyRequested() && type == c->TypeName()) return c.get();
    return nullptr;
}

// Edit distance, for "did you mean" on unknown keys.
std::size_t Distance(std::string_view a, std::string_view b) {
    // One row of the edit table is enough: before step i, row[j] is the cost of turning the first
    // i-1 characters of a into the first j of b. Ignoring case, "Sped" to "speed" costs 1, a
    // single insertion.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // tolower is undefined for negative char values, hence the casts.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The candidates are delete, insert, and match or replace. diag is the previous row's
            // entry at j-1, which row[j-1] no longer holds, so `up` saves row[j] before it is
            // overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

// Short type name for messages: "N6engine9TransformE" demangles to "engine::Transform" and is cut
// to "Transform". A plain name such as "Component" does not demangle, so status is non-zero and
// the text is used as given.
std::string RefTypeName(const RefType& type) {
    if (type.isObject) return "GameObject";
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.typeName, nullptr, nullptr, &status),
                                                std::free);
    std::string name = status == 0 && text ? std::string(text.get()) : std::string(type.typeName);
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] JsonReader

JsonReader::JsonReader(const json& object, ReadContext& context, std::string where,
                       std::vector<std::string>& errors, std::vector<std::string> skip, Mode mode)
    : context_(context), where_(std::move(where)), errors_(errors), skip_(std::move(skip)), mode_(mode) {
    // The root frame has an empty prefix. It points into `object`, so that JSON must outlive the
    // reader; a value that is not an object reads as one without keys.
    stack_.push_back({object.is_object() ? &object : &EmptyObject(), "", {}});
}

// Checks the root frame only, since nested ones are checked in EndRecord. skip_ holds root keys
// that are accepted although no field visits them.
void JsonReader::Finish() {
    if (!stack_.empty()) CheckUnknown(stack_.front(), skip_);
}

// Records the name even if the file lacks it, so CheckUnknown can suggest it. Null means the key
// is absent, and callers then leave the field as it was; an explicit JSON null comes back as a
// pointer to a null value.
const json* JsonReader::Take(const char* name) {
    Frame& f = stack_.back();
    f.visited.emplace_back(name);
    auto it = f.object->find(name);
    return it == f.object->end() ? nullptr : &*it;
}

// Remembers the full path, such as "waves[2].count", so that a later Fault on the field stays
// quiet. The path uses the top frame's prefix, so this must run while the enclosing record is
// still open.
void JsonReader::Error(const char* name, const std::string& what) {
    ++errorCount_;
    wrongForm_.push_back(stack_.back().prefix + name);
    errors_.push_back(where_ + ": field '" + stack_.back().prefix + name + "': " + what);
}

// Limit calls this after the field's Field call. An absent key gives false because the value
// tested is then the component's own. Since Error records the path, a second fault on the same
// field is dropped too.
bool JsonReader::Fault(const char* name, const std::string& what) {
    if (!stack_.back().object->contains(name)) return false;
    // A value of the wrong form was not taken: the value kept is not the file's.
    const std::string field = stack_.back().prefix + name;
    if (std::find(wrongForm_.begin(), wrongForm_.end(), field) != wrongForm_.end()) return false;
    Error(name, what);
    return true;
}

// Meaningful only once Reflect has run in full for this frame, since a field not yet visited would
// be reported as unknown.
void JsonReader::CheckUnknown(const Frame& frame, const std::vector<std::string>& skip) {
    for (auto it = frame.object->begin(); it != frame.object->end(); ++it) {
        const std::string& key = it.key();
        if (std::find(frame.visited.begin(), frame.visited.end(), key) != frame.visited.end()) continue;
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        std::string what = "unknown field";
        const std::string* best = nullptr;
        // Starting at 3 limits suggestions to names at most two edits away; the strict comparison
        // keeps the earliest visited name on a tie.
        std::size_t bestDistance = 3;
        for (const std::string& known : frame.visited) {
            const std::size_t d = Distance(key, known);
            if (d < bestDistance) bestDistance = d, best = &known;
        }
        if (best) what += " (did you mean '" + *best + "'?)";
        ++errorCount_;
        errors_.push_back(where_ + ": field '" + frame.prefix + key + "': " + what);
    }
}

// Only a JSON boolean counts: 0, 1 or "true" is an error and v keeps its value.
void JsonReader::Field(const char* name, bool& v) {
    const json* j = Take(name);
    if (!j) return;
    if (j->is_boolean())
        v = j->get<bool>();
    else
        Error(name, "expected true or false, got " + DescribeJson(*j));
}

// The converter fills `what` when it returns false. The float and vector overloads below follow
// the same pattern.
void JsonReader::Field(const char* name, int& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !JsonToInt(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, float& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !JsonToFloat(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, std::string& v) {
    const json* j = Take(name);
    if (!j) return;
    if (j->is_string())
        v = j->get<std::string>();
    else
        Error(name, "expected a string, got " + DescribeJson(*j));
}

void JsonReader::Field(const char* name, Vec2& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !JsonToVec2(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, Vec3& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !JsonToVec3(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, Vec4& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !JsonToVec4(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, AnimationCurve& v) {
    const json* j = Take(name);
    if (!j) return;
    // Parsed into a local curve so that a failed parse cannot leave v half filled. `what` may come
    // back empty, in which case a general message is used.
    AnimationCurve curve;
    std::string what;
    if (CurveFromJson(*j, curve, what))
        v = std::move(curve);
    else
        Error(name, what.empty() ? "expected a curve, got " + DescribeJson(*j) : what);
}

void JsonReader::Field(const char* name, LayerMask& v) {
    const json* j = Take(name);
    if (!j) return;
    if (j->is_number()) {
        // The integer test turns away 0.5 and also 3.0. An unsigned value beyond the int64 range
        // converts to a negative one and fails the lower bound; 4294967295, all 32 layers, is the
        // largest accepted.
        if (!j->is_number_integer() || j->get<std::int64_t>() < 0 || j->get<std::int64_t>() > 0xffffffffLL) {
            Error(name, "expected a layer mask (a list of layer names or a 32-bit number), got " +
                            DescribeJson(*j));
            return;
        }
        v.value = std::uint32_t(j->get<std::int64_t>());
        return;
    }
    if (!j->is_array()) {
        Error(name, "expected a list of layer names, got " + DescribeJson(*j));
        return;
    }
    // Built apart from v so that an unknown name leaves the old mask whole. Names for layers 0 and
    // 2 give 1 | 4 = 5, a repeated name changes nothing, and an empty list gives 0.
    LayerMask mask;
    for (const json& item : *j) {
        if (!item.is_string()) {
            Error(name, "expected a layer name, got " + DescribeJson(item));
            return;
        }
        const int layer = context_.LayerIndex(item.get<std::string>());
        if (layer < 0) {
            Error(name, "unknown layer '" + item.get<std::string>() + "' (see layers.json)");
            return;
        }
        // Requires LayerIndex to return less than 32, the width of the mask.
        mask.value |= 1u << layer;
    }
    v = mask;
}

// All or nothing: the first bad item ends the read with one error giving its index, and v changes
// only after the last item has converted. An empty list in the file empties v.
template <class T, class F>
void JsonReader::ReadList(const char* name, std::vector<T>& v, F readItem) {
    const json* j = Take(name);
    if (!j) return;
    if (!j->is_array()) {
        Error(name, "expected a list, got " + DescribeJson(*j));
        return;
    }
    std::vector<T> out(j->size());
    for (std::size_t i = 0; i < j->size(); ++i) {
        std::string what;
        if (!readItem((*j)[i], out[i], what)) {
            Error(name, "item " + std::to_string(i) + ": " + what);
            return;
        }
    }
    v = std::move(out);
}

void JsonReader::Field(const char* name, std::vector<int>& v) {
    ReadList(name, v, JsonToInt);
}
void JsonReader::Field(const char* name, std::vector<float>& v) {
    ReadList(name, v, JsonToFloat);
}
void JsonReader::Field(const char* name, std::vector<Vec3>& v) {
    ReadList(name, v, JsonToVec3);
}

void JsonReader::Field(const char* name, std::vector<std::string>& v) {
    ReadList(name, v, [](const json& item, std::string& out, std::string& what) {
        if (!item.is_string()) {
            what = "expected a string, got " + DescribeJson(item);
            return false;
        }
        out = item.get<std::string>();
        return true;
    });
}

// Writes `out` only on success, so a caller keeps its previous id on failure. On false, `what`
// holds the reason, which the caller reports under the field's name. Null is a valid, empty
// reference.
bool JsonReader::ResolveRef(const json& value, const RefType& type, ObjectId& out, std::string& what) {
    if (value.is_null()) {
        out = {};
        return true;
    }
    const std::string form =
        "expected a reference ({\"ref\": \"id\"}, {\"prefab\": \"templates/x.json\"} or null), got ";
    if (!value.is_object()) {
        what = form + DescribeJson(value);
        return false;
    }
    const auto ref = value.find("ref"), prefab = value.find("prefab"), component = value.find("component");
    // A reference gets no frame on the stack, so CheckUnknown does not see its keys and a misspelt
    // one has to be caught here.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() != "ref" && it.key() != "prefab" && it.key() != "component") {
            what = "unknown key '" + it.key() + "' in a reference";
            return false;
        }
    }
    // True when both keys are missing or both are present, so exactly one is required:
    // {"component": "X"} alone fails here.
    if ((ref == value.end()) == (prefab == value.end())) {
        what = form + JsonText(value);
        return false;
    }
    GameObject* go = nullptr;
    std::string label;
    if (ref != value.end()) {
        if (!ref->is_string()) {
            what = "expected an id string after \"ref\", got " + DescribeJson(*ref);
            return false;
        }
        label = "object '" + ref->get<std::string>() + "'";
        go = context_.FindId(ref->get<std::string>());
        if (!go) {
            what = "dangling reference: no object with id '" + ref->get<std::string>() + "' in this file";
            return false;
        }
    } else {
        if (!prefab->is_string()) {
            what = "expected a template path after \"prefab\", got " + DescribeJson(*prefab);
            return false;
        }
        label = "template '" + prefab->get<std::string>() + "'";
        std::string error;
        go = context_.FindPrefab(prefab->get<std::string>(), error);
        if (!go) {
            // The template's own faults first, one a line, then this field's.
            std::size_t start = 0;
            // Splits at newlines and skips blank pieces, so two messages with an empty line
            // between them add two errors. They are pushed as they are, without where_ or this
            // field's name, and so are counted here.
            while (start < error.size()) {
                std::size_t end = error.find('\n', start);
                if (end == std::string::npos) end = error.size();
                if (end > start) errors_.push_back(error.substr(start, end - start)), ++errorCount_;
                start = end + 1;
            }
            what = "dangling reference: " + label + " cannot be loaded";
            return false;
        }
    }
    // Without "component", an object field takes the object itself, while a component field asks
    // type.pick for a fitting one.
    Object* target = go;
    if (component != value.end()) {
        if (!component->is_string()) {
            what = "expected a component type name after \"component\", got " + DescribeJson(*component);
            return false;
        }
        if (type.isObject) {
            what = "this field names an object; drop \"component\"";
            return false;
        }
        target = FindComponentByType(*go, component->get<std::string>());
        if (!target) {
            what = "dangling reference: " + label + " has no component " + component->get<std::string>();
            return false;
        }
    } else if (!type.isObject) {
        target = type.pick(*go);
        if (!target) {
            what = "dangling reference: " + label + " has no " + RefTypeName(type);
            return false;
        }
    }
    // Refuses a "component" that exists on the object but has another type than the field wants.
    // The cast to Component holds because an object field arrives here with the GameObject itself,
    // which its own test accepts.
    if (!type.accepts(target)) {
        what = "dangling reference: " + label + " " + static_cast<Component*>(target)->TypeName() +
               " is not a " + RefTypeName(type);
        return false;
    }
    out = target->id();
    return true;
}

// On failure id is unchanged, so the Ref overload of Field sees the same id and stores nothing.
void JsonReader::RefField(const char* name, ObjectId& id, const RefType& type) {
    const json* j = Take(name);
    std::string what;
    if (j && !ResolveRef(*j, type, id, what)) Error(name, what);
}

// A null item yields an empty id and keeps its place in the list.
void JsonReader::RefListField(const char* name, std::vector<ObjectId>& ids, const RefType& type) {
    ReadList(name, ids, [&](const json& item, ObjectId& out, std::string& what) {
        return ResolveRef(item, type, out, what);
    });
}

// Resolves the target as an ordinary reference, then checks that the operation is registered for
// that component's type. `out` is set only after both succeed, or cleared by null.
bool JsonReader::ResolveMethod(const json& value, MethodBinding& out, std::string& what) {
    if (value.is_null()) {
        out = {};
        return true;
    }
    // For a value that is not an object, end() only fills the variable: the next condition stops
    // at its own object test before looking at it.
    const auto method = value.is_object() ? value.find("method") : value.end();
    if (!value.is_object() || method == value.end() || !method->is_string() || !value.contains("component")) {
        what = "expected {\"ref\": \"id\", \"component\": \"Type\", \"method\": \"Name\"}, got " +
               DescribeJson(value);
        return false;
    }
    // ResolveRef rejects keys it does not know, so "method" is removed from a copy. The iterator
    // `method` still points into the untouched `value`.
    json target = value;
    target.erase("method");
    // pick is not reached: "component" was required above, so ResolveRef looks the component up by
    // type name.
    static const RefType anyComponent{
        "Component", false, [](const Object* o) { return dynamic_cast<const Component*>(o) != nullptr; },
        [](GameObject&) -> Object* { return nullptr; }};
    ObjectId id;
    if (!ResolveRef(target, anyComponent, id, what)) return false;
    auto* c = static_cast<Component*>(Object::Find(id));
    const std::string m = method->get<std::string>();
    if (!Methods::Has(c->TypeName(), m)) {
        what =
            std::string("no operation '") + m + "' on " + c->TypeName() + " (operations must be registered)";
        return false;
    }
    out.target = id;
    out.method = m;
    return true;
}

void JsonReader::Field(const char* name, MethodBinding& v) {
    const json* j = Take(name);
    std::string what;
    if (j && !ResolveMethod(*j, v, what)) Error(name, what);
}

void JsonReader::Field(const char* name, std::vector<MethodBinding>& v) {
    ReadList(name, v, [&](const json& item, MethodBinding& out, std::string& what) {
        return ResolveMethod(item, out, what);
    });
}

// Accepts a member name, matched with case, or an integer equal to a listed member's value. Other
// numbers are errors, so the file cannot set v to a value outside the list.
void JsonReader::EnumField(const char* name, int& v, const std::vector<std::pair<std::string, int>>& names) {
    const json* j = Take(name);
    if (!j) return;
    std::string members;
    for (auto& [n, value] : names) members += (members.empty() ? "" : ", ") + n;
    if (j->is_string()) {
        for (auto& [n, value] : names) {
            if (n == j->get<std::string>()) {
                v = value;
                return;
            }
        }
        Error(name, "unknown member " + DescribeJson(*j) + " (one of " + members + ")");
        return;
    }
    int number = 0;
    std::string what;
    if (!JsonToInt(*j, number, what)) {
        Error(name, "expected a member name (one of " + members + "), got " + DescribeJson(*j));
        return;
    }
    for (auto& [n, value] : names) {
        if (value == number) {
            v = number;
            return;
        }
    }
    Error(name, "no member has the value " + std::to_string(number) + " (one of " + members + ")");
}

// The false paths push nothing, because Record then skips both Reflect and EndRecord. A record "b"
// inside a record "a" gets the prefix "a.b.".
bool JsonReader::BeginRecord(const char* name) {
    const json* j = Take(name);
    if (!j) return false;
    if (!j->is_object()) {
        Error(name, "expected an object, got " + DescribeJson(*j));
        return false;
    }
    stack_.push_back({j, stack_.back().prefix + name + ".", {}});
    return true;
}

// The check needs the frame, so it comes before the pop. The root's skip list does not apply here.
void JsonReader::EndRecord() {
    CheckUnknown(stack_.back(), {});
    stack_.pop_back();
}

bool JsonReader::BeginRecordList(const char* name, std::size_t& count) {
    const json* j = Take(name);
    if (!j) return false;
    if (!j->is_array()) {
        Error(name, "expected a list of objects, got " + DescribeJson(*j));
        return false;
    }
    // Records resizes its vector to this count and reads items in place, so those already present
    // keep values the file omits. A count of 0 empties the vector.
    count = j->size();
    // A stack, because an item may itself contain a record list.
    lists_.emplace_back(j, stack_.back().prefix + name);
    return true;
}

void JsonReader::BeginRecordItem(std::size_t index) {
    auto& [list, prefix] = lists_.back();
    const json& item = (*list)[index];
    const std::string itemPrefix = prefix + "[" + std::to_string(index) + "]";
    if (!item.is_object()) {
        // itemPrefix is already the full path and Error would put the parent's prefix before it,
        // so the message is pushed directly.
        ++errorCount_;
        errors_.push_back(where_ + ": field '" + itemPrefix + "': expected an object, got " +
                          DescribeJson(item));
        // Records calls Reflect and EndRecordItem whatever happens here, so a frame must be
        // pushed. With the empty object the item's fields stay as they are and cause no further
        // errors.
        stack_.push_back({&EmptyObject(), itemPrefix + ".", {}});
        return;
    }
    stack_.push_back({&item, itemPrefix + ".", {}});
}

void JsonReader::EndRecordItem() {
    EndRecord();
}
void JsonReader::EndRecordList() {
    lists_.pop_back();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] JsonWriter

JsonWriter::JsonWriter(json& out, WriteContext& context) : context_(context) {
    // An existing object keeps its other keys, and fields are added or replaced in it; anything
    // else becomes an empty object. The stack points into `out`, which must outlive the writer.
    if (!out.is_object()) out = json::object();
    stack_.push_back(&out);
}

void JsonWriter::Field(const char* name, bool& v) {
    (*stack_.back())[name] = v;
}
void JsonWriter::Field(const char* name, int& v) {
    (*stack_.back())[name] = v;
}
// JSON numbers are stored as double, so the float is widened without loss: 0.1f is written as
// 0.10000000149011612.
void JsonWriter::Field(const char* name, float& v) {
    (*stack_.back())[name] = v;
}
void JsonWriter::Field(const char* name, std::string& v) {
    (*stack_.back())[name] = v;
}
// A braced list of numbers becomes a JSON array, so (1, 2) is written as [1.0, 2.0].
void JsonWriter::Field(const char* name, Vec2& v) {
    (*stack_.back())[name] = {v.x, v.y};
}
void JsonWriter::Field(const char* name, Vec3& v) {
    (*stack_.back())[name] = {v.x, v.y, v.z};
}
void JsonWriter::Field(const char* name, Vec4& v) {
    (*stack_.back())[name] = {v.x, v.y, v.z, v.w};
}
void JsonWriter::Field(const char* name, AnimationCurve& v) {
    (*stack_.back())[name] = CurveToJson(v);
}

// Lists names from layer 0 upwards. One set layer without a name turns the whole mask into a
// number: with layers 0 and 2 set and 2 unnamed, the result is 5 and the names gathered so far are
// dropped. An empty mask gives [].
void JsonWriter::Field(const char* name, LayerMask& v) {
    json names = json::array();
    for (int layer = 0; layer < 32; ++layer) {
        if (!v.Contains(layer)) continue;
        const std::string& n = context_.LayerName(layer);
        if (n.empty()) {
            (*stack_.back())[name] = v.value;  // a layer without a name: only the number says it
            return;
        }
        names.push_back(n);
    }
    (*stack_.back())[name] = std::move(names);
}

void JsonWriter::Field(const char* name, std::vector<int>& v) {
    (*stack_.back())[name] = v;
}
void JsonWriter::Field(const char* name, std::vector<float>& v) {
    (*stack_.back())[name] = v;
}
void JsonWriter::Field(const char* name, std::vector<Vec3>& v) {
    // Starting from json::array() keeps an empty list as []; a default json would be written as
    // null.
    json a = json::array();
    for (const Vec3& p : v) a.push_back({p.x, p.y, p.z});
    (*stack_.back())[name] = std::move(a);
}
void JsonWriter::Field(const char* name, std::vector<std::string>& v) {
    (*stack_.back())[name] = v;
}

// An id that no longer finds an object is written as null, which the reader takes as an empty
// reference.
json JsonWriter::NameRef(ObjectId id) {
    const Object* o = Object::Find(id);
    return o ? context_.NameRef(*o) : json(nullptr);
}

// Adds "method" to the target's reference, the form ResolveMethod expects. With the target gone
// the whole binding becomes null and the method name is not kept.
json JsonWriter::NameMethod(const MethodBinding& m) {
    json j = NameRef(m.target);
    if (j.is_null()) return j;
    j["method"] = m.method;
    return j;
}

void JsonWriter::Field(const char* name, MethodBinding& v) {
    (*stack_.back())[name] = NameMethod(v);
}
void JsonWriter::Field(const char* name, std::vector<MethodBinding>& v) {
    json a = json::array();
    for (const MethodBinding& m : v) a.push_back(NameMethod(m));
    (*stack_.back())[name] = std::move(a);
}

void JsonWriter::RefField(const char* name, ObjectId& id, const RefType&) {
    (*stack_.back())[name] = NameRef(id);
}

// A lost target becomes null instead of being left out, so the other items keep their positions.
void JsonWriter::RefListField(const char* name, std::vector<ObjectId>& ids, const RefType&) {
    json a = json::array();
    for (ObjectId id : ids) a.push_back(NameRef(id));
    (*stack_.back())[name] = std::move(a);
}

// The first name wins when two members share a value; a value without a name is written as a
// number.
void JsonWriter::EnumField(const char* name, int& v, const std::vector<std::pair<std::string, int>>& names) {
    for (auto& [n, value] : names) {
        if (value == v) {
            (*stack_.back())[name] = n;
            return;
        }
    }
    (*stack_.back())[name] = v;
}

// Assigning a fresh object drops what the key held before. The pointer stays good while the record
// is open, because writes then go into the record and not into its parent.
bool JsonWriter::BeginRecord(const char* name) {
    json& r = (*stack_.back())[name];
    r = json::object();
    stack_.push_back(&r);
    return true;
}

void JsonWriter::EndRecord() {
    stack_.pop_back();
}

// Leaves the count alone, so the resize in Records changes nothing. The array itself goes on the
// stack, where BeginRecordItem expects it on top.
bool JsonWriter::BeginRecordList(const char* name, std::size_t&) {
    json& a = (*stack_.back())[name];
    a = json::array();
    stack_.push_back(&a);
    return true;
}

// The address is taken after push_back, which may move the earlier items. No pointer to those
// remains, since EndRecordItem popped each one before the next begins.
void JsonWriter::BeginRecordItem(std::size_t) {
    json& a = *stack_.back();
    a.push_back(json::object());
    stack_.push_back(&a.back());
}

void JsonWriter::EndRecordItem() {
    stack_.pop_back();
}
void JsonWriter::EndRecordList() {
    stack_.pop_back();
}

}  // namespace engine
