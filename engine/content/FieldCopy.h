#pragma once
// Copying reflected fields between two components of the same type without JSON: CaptureFields records
// every visited value in visit order, ApplyFields plays the list back into a fresh component, mapping
// references through an IdRemap (targets inside a copied tree become the copies; others stay).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Methods.h"
#include "engine/curve/AnimationCurve.h"

namespace engine {

using FieldValue =
    std::variant<bool, int, float, std::string, Vec2, Vec3, Vec4, AnimationCurve, LayerMask, std::vector<int>,
                 std::vector<float>, std::vector<Vec3>, std::vector<std::string>, ObjectId,
                 std::vector<ObjectId>, std::size_t, MethodBinding, std::vector<MethodBinding>>;

/// Object ids of originals to the ids of their copies.
class IdRemap {
  public:
    void Reserve(std::size_t n) { map_.reserve(n); }
    void Add(ObjectId from, ObjectId to) { map_[Key(from)] = to; }
    /// The copy's id, or `id` itself when it was not copied.
    ObjectId Map(ObjectId id) const {
        auto it = map_.find(Key(id));
        return it == map_.end() ? id : it->second;
    }
    std::size_t size() const { return map_.size(); }
    void Clear() { map_.clear(); }

  private:
    static std::uint64_t Key(ObjectId id) { return (std::uint64_t(id.generation) << 32) | id.index; }
    std::unordered_map<std::uint64_t, ObjectId> map_;
};

/// Mode::Capture: appends every visited value to `out`. The source is not changed.
class CaptureFields final : public Fields {
  public:
    explicit CaptureFields(std::vector<FieldValue>& out) : out_(out) {}
    Mode mode() const override { return Mode::Capture; }
    void Field(const char*, bool& v) override { Put(v); }
    void Field(const char*, int& v) override { Put(v); }
    void Field(const char*, float& v) override { Put(v); }
    void Field(const char*, std::string& v) override { Put(v); }
    void Field(const char*, Vec2& v) override { Put(v); }
    void Field(const char*, Vec3& v) override { Put(v); }
    void Field(const char*, Vec4& v) override { Put(v); }
    void Field(const char*, AnimationCurve& v) override { Put(v); }
    void Field(const char*, LayerMask& v) override { Put(v); }
    void Field(const char*, std::vector<int>& v) override { Put(v); }
    void Field(const char*, std::vector<float>& v) override { Put(v); }
    void Field(const char*, std::vector<Vec3>& v) override { Put(v); }
    void Field(const char*, std::vector<std::string>& v) override { Put(v); }
    void Field(const char*, MethodBinding& v) override { Put(v); }
    void Field(const char*, std::vector<MethodBinding>& v) override { Put(v); }
    using Fields::Field;

  protected:
    void RefField(const char*, ObjectId& id, const RefType&) override { Put(id); }
    void RefListField(const char*, std::vector<ObjectId>& ids, const RefType&) override { Put(ids); }
    void EnumField(const char*, int& v, const std::vector<std::pair<std::string, int>>&) override { Put(v); }
    bool WantsEnumNames() const override { return false; }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    bool BeginRecordList(const char*, std::size_t& count) override {
        Put(count);
        return true;
    }
    void BeginRecordItem(std::size_t) override {}
    void EndRecordItem() override {}
    void EndRecordList() override {}

  private:
    template <class T>
    void Put(const T& v) {
        out_.emplace_back(std::in_place_type<T>, v);
    }
    std::vector<FieldValue>& out_;
};

/// Mode::Apply: plays back a captured list into a component of the same type as the source. A list that
/// does not match the visits (Reflect visiting differently between calls) is a programming fault: asserted,
/// and the remaining fields are left alone.
class ApplyFields final : public Fields {
  public:
    ApplyFields(const std::vector<FieldValue>& in, const IdRemap& remap) : in_(in), remap_(remap) {}
    Mode mode() const override { return Mode::Apply; }
    void Field(const char*, bool& v) override { Take(v); }
    void Field(const char*, int& v) override { Take(v); }
    void Field(const char*, float& v) override { Take(v); }
    void Field(const char*, std::string& v) override { Take(v); }
    void Field(const char*, Vec2& v) override { Take(v); }
    void Field(const char*, Vec3& v) override { Take(v); }
    void Field(const char*, Vec4& v) override { Take(v); }
    void Field(const char*, AnimationCurve& v) override { Take(v); }
    void Field(const char*, LayerMask& v) override { Take(v); }
    void Field(const char*, std::vector<int>& v) override { Take(v); }
    void Field(const char*, std::vector<float>& v) override { Take(v); }
    void Field(const char*, std::vector<Vec3>& v) override { Take(v); }
    void Field(const char*, std::vector<std::string>& v) override { Take(v); }
    void Field(const char*, MethodBinding& v) override;
    void Field(const char*, std::vector<MethodBinding>& v) override;
    using Fields::Field;
    /// True when every value matched its visit.
    bool ok() const { return ok_; }

  protected:
    void RefField(const char*, ObjectId& id, const RefType&) override;
    void RefListField(const char*, std::vector<ObjectId>& ids, const RefType&) override;
    void EnumField(const char*, int& v, const std::vector<std::pair<std::string, int>>&) override { Take(v); }
    bool WantsEnumNames() const override { return false; }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    bool BeginRecordList(const char*, std::size_t& count) override { return Take(count); }
    void BeginRecordItem(std::size_t) override {}
    void EndRecordItem() override {}
    void EndRecordList() override {}

  private:
    template <class T>
    bool Take(T& v) {
        const T* p = ok_ && next_ < in_.size() ? std::get_if<T>(&in_[next_]) : nullptr;
        if (!p) return Mismatch();
        ++next_;
        v = *p;
        return true;
    }
    bool Mismatch();

    const std::vector<FieldValue>& in_;
    const IdRemap& remap_;
    std::size_t next_ = 0;
    bool ok_ = true;
};

/// Copies every reflected field of `from` into `to` (same type), references through `remap`.
/// `scratch` is reused between calls to save allocations. False on a Reflect mismatch.
bool CopyFields(Component& from, Component& to, const IdRemap& remap, std::vector<FieldValue>& scratch);

}  // namespace engine
