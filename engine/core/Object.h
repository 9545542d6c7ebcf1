#pragma once
// Object and Ref<T>: weak handles between scene objects, components, routines and tweens.
//
// Every Object gets a slot in one table (index + generation). A Ref<T> stores the slot; once the object
// is deleted the slot's generation moves on and every Ref to it reads as empty: "gone", never freed memory.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const ObjectId&) const = default;
};

class Object;

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// The slot table as Find reads it, kept in step by Object's constructor (inline: every Ref read is one).
inline const ObjectSlot* g_objectSlots = nullptr;
inline std::size_t g_objectSlotCount = 0;
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }

    /// The live object in a slot, or null.
    static Object* Find(ObjectId id) {
        if (id.generation == 0 || id.index >= detail::g_objectSlotCount) return nullptr;
        const detail::ObjectSlot& s = detail::g_objectSlots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    /// Number of live objects (for leak checks).
    static std::size_t LiveCount();
    /// Objects made so far (for benchmarks that tell frames that make or free objects from the rest).
    static std::uint64_t MadeCount();

  private:
    ObjectId id_;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, refs are assigned from pointers everywhere
        if (object) id_ = static_cast<const Object*>(object)->id();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The ref to the live object with this id, or an empty ref; the caller vouches that it is a T (a
    /// reference field checked it). Needs no complete T, unlike the pointer constructor.
    static Ref Found(ObjectId id) {
        Ref r;
        if (Object::Find(id)) r.id_ = id;
        return r;
    }

    T* get() const { return static_cast<T*>(Object::Find(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* o) const { return get() == o; }

    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }
    /// True when the ref was set once and its target is gone (as opposed to never set).
    bool dangling() const { return id_.generation != 0 && !get(); }

  private:
    ObjectId id_;
};

}  // namespace engine
