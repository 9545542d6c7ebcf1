#pragma once
// Fields: the one list of a component's scene-editable fields.
//
//   void Mover::Reflect(engine::Fields& f) {
//       f.Field("SlowSpeed", SlowSpeed);
//       f.Field("controller", controller);          // Ref<SlideController>
//       f.Enum("alighType", alighType, {{"ZX", AlighType::ZX}, ...});
//   }
//
// The same call serves every purpose, told apart by the visitor's mode: reading a scene file (unknown
// keys, wrong types and dangling references are load errors naming file, object and field), writing one,
// copying an object tree (references inside the copied tree are remapped to the copies), validation and
// the developer inspector. Reflect must visit the same fields in the same order every time.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class AnimationCurve;
class GameObject;
class Component;
struct MethodBinding;  // Methods.h

/// A set of layers as a bit mask; in scene files a list of layer names or a number.
struct LayerMask {
    std::uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    bool operator==(const LayerMask&) const = default;
};

/// What a reference field accepts: a scene object, or a component of some type.
struct RefType {
    const char* typeName;            // for messages
    bool isObject;                   // Ref<GameObject>
    bool (*accepts)(const Object*);  // the target has the right type
    Object* (*pick)(GameObject&);    // a component of that type on an object named without "component"
};

template <class T>
RefType RefTypeOf();

class Fields {
  public:
    enum class Mode { Read, Write, Capture, Apply, Inspect, Validate };

    virtual ~Fields() = default;
    virtual Mode mode() const = 0;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vec2& v) = 0;
    virtual void Field(const char* name, Vec3& v) = 0;
    /// Colours (r, g, b, a) and other four-vectors.
    virtual void Field(const char* name, Vec4& v) = 0;
    virtual void Field(const char* name, AnimationCurve& v) = 0;
    virtual void Field(const char* name, LayerMask& v) = 0;
    virtual void Field(const char* name, std::vector<int>& v) = 0;
    virtual void Field(const char* name, std::vector<float>& v) = 0;
    virtual void Field(const char* name, std::vector<Vec3>& v) = 0;
    virtual void Field(const char* name, std::vector<std::string>& v) = 0;
    /// A scene binding to a registered component operation (a button's click).
    virtual void Field(const char* name, MethodBinding& v) = 0;
    virtual void Field(const char* name, std::vector<MethodBinding>& v) = 0;

    template <class T>
    void Field(const char* name, Ref<T>& ref) {
        ObjectId id = ref.id();
        RefField(name, id, RefTypeOf<T>());
        // Only a changed id is stored back: copying reads the source's refs through this same call.
        if (!(id == ref.id())) ref = Ref<T>::Found(id);
    }
    template <class T>
    void Field(const char* name, std::vector<Ref<T>>& refs) {
        std::vector<ObjectId> ids;
        ids.reserve(refs.size());
        for (auto& r : refs) ids.push_back(r.id());
        RefListField(name, ids, RefTypeOf<T>());
        bool same = ids.size() == refs.size();
        for (std::size_t i = 0; same && i < ids.size(); ++i) same = ids[i] == refs[i].id();
        if (same) return;
        refs.clear();
        for (ObjectId id : ids) refs.push_back(Ref<T>::Found(id));
    }

    /// An enumeration, written by member name in scene files (a number is also accepted).
    template <class E>
    void Enum(const char* name, E& v, std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        int i = int(v);
        if (WantsEnumNames()) {
            std::vector<std::pair<std::string, int>> table;
            for (auto& [n, e] : names) table.emplace_back(n, int(e));
            EnumField(name, i, table);
        } else {
            EnumField(name, i, {});  // copying needs no names, and must not allocate them
        }
        v = E(i);
    }

    /// A plain record with its own `void Reflect(Fields&)`, written as a JSON object.
    template <class R>
    void Record(const char* name, R& record) {
        if (BeginRecord(name)) {
            record.Reflect(*this);
            EndRecord();
        }
    }
    /// A list of plain records.
    template <class R>
    void Records(const char* name, std::vector<R>& records) {
        std::size_t n = records.size();
        if (!BeginRecordList(name, n)) return;
        records.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            BeginRecordItem(i);
            records[i].Reflect(*this);
            EndRecordItem();
        }
        EndRecordList();
    }

    /// The range a number (or each part of a vector) read from a file must lie in: what sizes memory or
    /// time (a count of agents, a surface's size, a speed's lower end, a duration) is bounded here, so that
    /// no file can ask for gigabytes or a level that never ends. Called right after the field's Field call;
    /// a value the file gives outside the range is a load error naming the field, in play as in
    /// `--validate` ("<v> is below <lo><unit><belowWhy>" or "... above <hi><unit><aboveWhy>"). Visitors that
    /// do not read files ignore it.
    struct Range {
        double lo, hi;
        const char* unit = "";      // after the bound: " units/s"
        const char* belowWhy = "";  // after the text of a value below lo: "; the crowd would ..."
        const char* aboveWhy = "";
    };
    void Limit(const char* name, int v, const Range& range);
    /// Floats are held to the float nearest each bound: 0.01f is not below 0.01.
    void Limit(const char* name, float v, const Range& range);
    void Limit(const char* name, Vec2 v, const Range& range);
    void Limit(const char* name, Vec3 v, const Range& range);
    /// A fault of the value read for `name` that no single range states (a product of two fields); a load
    /// error like Limit's. False when not reported (this visitor reads no file, or the file gives no value
    /// for `name`).
    virtual bool Fault(const char* name, const std::string& what) { return false; }

  protected:
    virtual void RefField(const char* name, ObjectId& id, const RefType& type) = 0;
    virtual void RefListField(const char* name, std::vector<ObjectId>& ids, const RefType& type) = 0;
    virtual void EnumField(const char* name, int& v,
                           const std::vector<std::pair<std::string, int>>& names) = 0;
    /// False when EnumField ignores the member names (they are then passed empty).
    virtual bool WantsEnumNames() const { return true; }
    /// False skips the record (absent in a file being read).
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;
    /// `count` is the list size; a reader sets it to the size in the file.
    virtual bool BeginRecordList(const char* name, std::size_t& count) = 0;
    virtual void BeginRecordItem(std::size_t index) = 0;
    virtual void EndRecordItem() = 0;
    virtual void EndRecordList() = 0;
};

}  // namespace engine

#include "engine/scene/GameObject.h"

namespace engine {

template <class T>
RefType RefTypeOf() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return RefType{"GameObject", true,
                       [](const Object* o) { return dynamic_cast<const GameObject*>(o) != nullptr; },
                       [](GameObject& go) -> Object* { return &go; }};
    } else {
        static_assert(std::is_base_of_v<Component, T>, "Ref fields name scene objects or components");
        return RefType{typeid(T).name(), false,
                       [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; },
                       [](GameObject& go) -> Object* { return go.GetComponent<T>(); }};
    }
}

/// The type of a reference field whose target class a lower library names only by an interface it
/// declares (`I`): accepts what implements I, and reports `name` in messages, as a field of the class itself.
template <class I>
RefType RefTypeByInterface(const char* name) {
    return RefType{name, false, [](const Object* o) { return dynamic_cast<const I*>(o) != nullptr; },
                   [](GameObject& go) -> Object* { return dynamic_cast<Object*>(go.GetComponent<I>()); }};
}

}  // namespace engine
