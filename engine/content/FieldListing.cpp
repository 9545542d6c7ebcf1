/*
 * Lists a component's reflected fields as flat rows of name, kind and readable text. Inspect
 * passes an Inspector to the component's Reflect, and each field visited is formatted and sent
 * through Add, which puts the path of the enclosing records before its name. That path lives in
 * two stacks, one for records and items and one for lists, so every begin call that pushes needs
 * its matching end call. Fields arrive by mutable reference but are only read.
 */
#include "engine/content/FieldListing.h"

#include <nlohmann/json.hpp>

#include "engine/content/Methods.h"
#include "engine/core/JsonText.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/curve/CurveJson.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

using nlohmann::json;

// Gives "none" for an id that finds no object. Whatever is not a GameObject is cast to Component
// unchecked, so this relies on Object having just those two kinds.
std::string RefText(ObjectId id) {
    const Object* o = Object::Find(id);
    if (!o) return "none";
    if (auto* go = dynamic_cast<const GameObject*>(o)) return go->name();
    auto* c = static_cast<const Component*>(o);
    return c->gameObject().name() + "/" + c->TypeName();
}

class Inspector final : public Fields {
  public:
    explicit Inspector(std::vector<InspectedField>& out) : out_(out) {}
    Mode mode() const override { return Mode::Inspect; }
    void Field(const char* n, bool& v) override { Add(n, "bool", v ? "true" : "false"); }
    void Field(const char* n, int& v) override { Add(n, "int", std::to_string(v)); }
    // The JSON form is short, "0.5" where std::to_string would give "0.500000".
    void Field(const char* n, float& v) override { Add(n, "float", json(v).dump()); }
    void Field(const char* n, std::string& v) override { Add(n, "string", v); }
    void Field(const char* n, Vec2& v) override { Add(n, "vec2", json({v.x, v.y}).dump()); }
    void Field(const char* n, Vec3& v) override { Add(n, "vec3", json({v.x, v.y, v.z}).dump()); }
    void Field(const char* n, Vec4& v) override { Add(n, "vec4", json({v.x, v.y, v.z, v.w}).dump()); }
    void Field(const char* n, AnimationCurve& v) override { Add(n, "curve", CurveToJson(v).dump()); }
    // The raw bits as a decimal number: layers 0 and 2 show as "5".
    void Field(const char* n, LayerMask& v) override { Add(n, "layers", std::to_string(v.value)); }
    void Field(const char* n, std::vector<int>& v) override { Add(n, "ints", json(v).dump()); }
    void Field(const char* n, std::vector<float>& v) override { Add(n, "floats", json(v).dump()); }
    void Field(const char* n, std::vector<Vec3>& v) override {
        // Starts as an array, because a default json value would print an empty list as "null".
        json a = json::array();
        for (Vec3 p : v) a.push_back({p.x, p.y, p.z});
        Add(n, "vec3s", a.dump());
    }
    void Field(const char* n, std::vector<std::string>& v) override { Add(n, "strings", JsonText(json(v))); }
    void Field(const char* n, MethodBinding& v) override { Add(n, "method", MethodText(v)); }
    void Field(const char* n, std::vector<MethodBinding>& v) override {
        std::string text;
        for (auto& m : v) text += (text.empty() ? "" : ", ") + MethodText(m);
        Add(n, "methods", "[" + text + "]");
    }
    using Fields::Field;

  protected:
    void RefField(const char* n, ObjectId& id, const RefType&) override { Add(n, "ref", RefText(id)); }
    void RefListField(const char* n, std::vector<ObjectId>& ids, const RefType&) override {
        std::string text;
        for (ObjectId id : ids) text += (text.empty() ? "" : ", ") + RefText(id);
        Add(n, "refs", "[" + text + "]");
    }
    // When two names share a value the first listed is shown; a value without a name appears as
    // its number.
    void EnumField(const char* n, int& v, const std::vector<std::pair<std::string, int>>& names) override {
        for (auto& [name, value] : names)
            if (value == v) return Add(n, "enum", name);
        Add(n, "enum", std::to_string(v));
    }
    bool BeginRecord(const char* n) override {
        // Each entry holds the whole path so far, not just its own part, so one pop restores the
        // outer path.
        prefixes_.push_back(prefix() + n + ".");
        return true;
    }
    void EndRecord() override { prefixes_.pop_back(); }
    // Adds a row for the list itself, so an empty list still shows, as "0 items". `count` is left
    // as it came, so the items visited are those the component has.
    bool BeginRecordList(const char* n, std::size_t& count) override {
        Add(n, "records", std::to_string(count) + " items");
        lists_.push_back(prefix() + n);
        return true;
    }
    void BeginRecordItem(std::size_t i) override {
        // Field "hp" of item 0 in list "units", inside item 2 of "waves", is named
        // "waves[2].units[0].hp". Such nesting is why lists_ is a stack.
        prefixes_.push_back(lists_.back() + "[" + std::to_string(i) + "].");
    }
    void EndRecordItem() override { prefixes_.pop_back(); }
    void EndRecordList() override { lists_.pop_back(); }

  private:
    static std::string MethodText(const MethodBinding& m) {
        // A binding whose target is gone reads "none", and its method name is not shown.
        return Object::Find(m.target) ? RefText(m.target) + "." + m.method : "none";
    }
    std::string prefix() const { return prefixes_.empty() ? std::string() : prefixes_.back(); }
    void Add(const char* n, const char* kind, std::string value) {
        out_.push_back({prefix() + n, kind, std::move(value)});
    }

    std::vector<InspectedField>& out_;
    std::vector<std::string> prefixes_;
    std::vector<std::string> lists_;
};

}  // namespace

// Rows come in the order Reflect visits the fields.
std::vector<InspectedField> Inspect(Component& component) {
    std::vector<InspectedField> out;
    Inspector inspector(out);
    component.Reflect(inspector);
    return out;
}

}  // namespace engine
