#pragma once
// Fields visitors for scene-file JSON: JsonReader applies a component's JSON object to it, JsonWriter
// writes every reflected field. Value forms (see docs/scene-format.md): bool, number, string, vectors as
// arrays of 2/3/4 numbers, curves, layer masks as lists of layer names (or a number), enums by member
// name (or number), references { "ref": "id" } / { "ref": "id", "component": "T" } /
// { "prefab": "templates/x.json" } / null, lists of those, records as objects, record lists as arrays.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"

namespace engine {

/// What a reader needs from the file being read.
class ReadContext {
  public:
    virtual ~ReadContext() = default;
    /// The object with this id in the file being read; null when there is none.
    virtual GameObject* FindId(std::string_view id) = 0;
    /// The prototype root of a template asset; null with `error` set (one fault a line) when it cannot load.
    virtual GameObject* FindPrefab(const std::string& path, std::string& error) = 0;
    /// Layer number of a layer name; -1 when unknown.
    virtual int LayerIndex(std::string_view name) const = 0;
};

/// What a writer needs to name references and layers.
class WriteContext {
  public:
    virtual ~WriteContext() = default;
    /// The JSON form of a reference to a live object or component; null when it cannot be named.
    virtual nlohmann::json NameRef(const Object& target) = 0;
    /// Empty when the layer has no name.
    virtual const std::string& LayerName(int layer) const = 0;
};

/// The type a reference field accepts, readable ("GameObject", "CrowdHart").
std::string RefTypeName(const RefType& type);

/// Mode::Read (or Mode::Validate): applies `object` to the visited component. Keys never visited, values
/// of the wrong form and dangling references are appended to `errors` as "<where>: field '<f>': <what>";
/// a field in error keeps its value. Missing keys keep their values.
class JsonReader final : public Fields {
  public:
    /// `object` must outlive the reader. Keys in `skip` belong to the caller ("type", "enabled").
    JsonReader(const nlohmann::json& object, ReadContext& context, std::string where,
               std::vector<std::string>& errors, std::vector<std::string> skip = {}, Mode mode = Mode::Read);
    /// Reports the keys of the top object that Reflect never visited; call once after Reflect.
    void Finish();
    /// True when this reader added no error.
    bool ok() const { return errorCount_ == 0; }

    Mode mode() const override { return mode_; }
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vec2& v) override;
    void Field(const char* name, Vec3& v) override;
    void Field(const char* name, Vec4& v) override;
    void Field(const char* name, AnimationCurve& v) override;
    void Field(const char* name, LayerMask& v) override;
    void Field(const char* name, std::vector<int>& v) override;
    void Field(const char* name, std::vector<float>& v) override;
    void Field(const char* name, std::vector<Vec3>& v) override;
    void Field(const char* name, std::vector<std::string>& v) override;
    void Field(const char* name, MethodBinding& v) override;
    void Field(const char* name, std::vector<MethodBinding>& v) override;
    using Fields::Field;
    /// Only a value this object gives is at fault: a template's is reported where the template is read.
    bool Fault(const char* name, const std::string& what) override;

  protected:
    void RefField(const char* name, ObjectId& id, const RefType& type) override;
    void RefListField(const char* name, std::vector<ObjectId>& ids, const RefType& type) override;
    void EnumField(const char* name, int& v, const std::vector<std::pair<std::string, int>>& names) override;
    bool BeginRecord(const char* name) override;
    void EndRecord() override;
    bool BeginRecordList(const char* name, std::size_t& count) override;
    void BeginRecordItem(std::size_t index) override;
    void EndRecordItem() override;
    void EndRecordList() override;

  private:
    struct Frame {
        const nlohmann::json* object;
        std::string prefix;  // "levels[2]." inside records
        std::vector<std::string> visited;
    };
    const nlohmann::json* Take(const char* name);
    void Error(const char* name, const std::string& what);
    void CheckUnknown(const Frame& frame, const std::vector<std::string>& skip);
    bool ResolveRef(const nlohmann::json& value, const RefType& type, ObjectId& out, std::string& what);
    bool ResolveMethod(const nlohmann::json& value, MethodBinding& out, std::string& what);
    template <class T, class F>
    void ReadList(const char* name, std::vector<T>& v, F readItem);

    ReadContext& context_;
    std::string where_;
    std::vector<std::string>& errors_;
    std::vector<std::string> skip_;
    Mode mode_;
    std::vector<Frame> stack_;
    std::vector<std::pair<const nlohmann::json*, std::string>> lists_;
    std::size_t errorCount_ = 0;
    std::vector<std::string> wrongForm_;  // fields already in error, "levels[2].cost"
};

/// Mode::Write: every visited field into `out` (a JSON object), references through the context.
class JsonWriter final : public Fields {
  public:
    JsonWriter(nlohmann::json& out, WriteContext& context);

    Mode mode() const override { return Mode::Write; }
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vec2& v) override;
    void Field(const char* name, Vec3& v) override;
    void Field(const char* name, Vec4& v) override;
    void Field(const char* name, AnimationCurve& v) override;
    void Field(const char* name, LayerMask& v) override;
    void Field(const char* name, std::vector<int>& v) override;
    void Field(const char* name, std::vector<float>& v) override;
    void Field(const char* name, std::vector<Vec3>& v) override;
    void Field(const char* name, std::vector<std::string>& v) override;
    void Field(const char* name, MethodBinding& v) override;
    void Field(const char* name, std::vector<MethodBinding>& v) override;
    using Fields::Field;

  protected:
    void RefField(const char* name, ObjectId& id, const RefType& type) override;
    void RefListField(const char* name, std::vector<ObjectId>& ids, const RefType& type) override;
    void EnumField(const char* name, int& v, const std::vector<std::pair<std::string, int>>& names) override;
    bool BeginRecord(const char* name) override;
    void EndRecord() override;
    bool BeginRecordList(const char* name, std::size_t& count) override;
    void BeginRecordItem(std::size_t index) override;
    void EndRecordItem() override;
    void EndRecordList() override;

  private:
    nlohmann::json NameRef(ObjectId id);
    nlohmann::json NameMethod(const MethodBinding& m);

    WriteContext& context_;
    std::vector<nlohmann::json*> stack_;
};

}  // namespace engine
