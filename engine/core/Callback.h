#pragma once
// Callback<Args...>: the multicast event of the whole game.
//
// - Add appends a handler; the same handler added twice runs twice.
// - Remove takes out the last occurrence of an equal handler; removing an unknown one does nothing.
// - Raise calls the handlers that were in the list when the raise began, in the order they were added.
//   Handlers may add or remove handlers (themselves included) while a raise runs; the change applies
//   to later raises only.
// - Raising an empty list does nothing.
//
// A handler is a (object, member function) pair, a free function, or any callable with an explicit key;
// handlers are equal when both the object and the function (or the key) are the same.
// - A member handler whose object is an engine::Object is held by the object's generation-checked id:
//   once the object is destroyed the handler is never called again (even later in a raise already under
//   way), and the next raise drops it. Forgetting to remove a handler is a leak of one entry, not a call
//   into freed memory.
// - Connect adds a member handler and returns a ScopedConnection that removes it when the connection goes
//   (a member of the subscriber ends the subscription with it). The connection outliving the callback is
//   safe: it then does nothing.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

/// Ends a subscription when it goes (or on Disconnect). Move-only; empty when default-made.
class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(std::weak_ptr<const void> source, std::function<void()> cut)
        : source_(std::move(source)), cut_(std::move(cut)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : source_(std::move(o.source_)), cut_(std::move(o.cut_)) {
        o.cut_ = nullptr;
    }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            source_ = std::move(o.source_);
            cut_ = std::move(o.cut_);
            o.cut_ = nullptr;
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { Disconnect(); }

    void Disconnect() {
        if (cut_ && !source_.expired()) cut_();
        cut_ = nullptr;
        source_.reset();
    }
    bool connected() const { return cut_ && !source_.expired(); }

  private:
    std::weak_ptr<const void> source_;  // expires with the callback
    std::function<void()> cut_;
};

/// Identity of a handler that is not a member function or free function: an owner and a tag chosen by it.
struct HandlerKey {
    const void* owner = nullptr;
    const void* tag = nullptr;
};

template <class... Args>
class Callback {
public:
    Callback() = default;
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    template <class T>
    void Add(T* object, void (T::*method)(Args...)) {
        Handler h;
        h.object = object;
        if constexpr (std::is_base_of_v<Object, T>) h.owner = static_cast<const Object*>(object)->id();
        StoreId(h, method);
        h.thunk = [](const Handler& self, Args... args) {
            void (T::*m)(Args...);
            std::memcpy(&m, self.id.data(), sizeof(m));
            (static_cast<T*>(const_cast<void*>(self.object))->*m)(args...);
        };
        Append(std::move(h));
    }
    template <class T>
    void Remove(T* object, void (T::*method)(Args...)) {
        Handler h;
        h.object = object;
        if constexpr (std::is_base_of_v<Object, T>) h.owner = static_cast<const Object*>(object)->id();
        StoreId(h, method);
        RemoveLast(h);
    }

    /// Add, and a connection that removes this handler when it goes.
    template <class T>
    [[nodiscard]] ScopedConnection Connect(T* object, void (T::*method)(Args...)) {
        Add(object, method);
        if (!alive_) alive_ = std::make_shared<char>();
        Handler key = list_->back();  // taken by identity: the object may be half destroyed when it goes
        return ScopedConnection(alive_, [this, key = std::move(key)] { RemoveLast(key); });
    }

    void Add(void (*function)(Args...)) {
        Handler h;
        StoreId(h, function);
        h.thunk = [](const Handler& self, Args... args) {
            void (*f)(Args...);
            std::memcpy(&f, self.id.data(), sizeof(f));
            f(args...);
        };
        Append(std::move(h));
    }
    void Remove(void (*function)(Args...)) {
        Handler h;
        StoreId(h, function);
        RemoveLast(h);
    }

    void Add(HandlerKey key, std::function<void(Args...)> function) {
        Handler h;
        h.object = key.owner;
        StoreId(h, key.tag);
        h.functor = std::make_shared<std::function<void(Args...)>>(std::move(function));
        h.thunk = [](const Handler& self, Args... args) { (*self.functor)(args...); };
        Append(std::move(h));
    }
    void Remove(HandlerKey key) {
        Handler h;
        h.object = key.owner;
        StoreId(h, key.tag);
        RemoveLast(h);
    }

    void Raise(Args... args) const {
        if (!list_ || list_->empty()) return;
        // The snapshot keeps the list alive and unchanged even if a handler edits the callback.
        std::shared_ptr<const List> snapshot = list_;
        bool stale = false;
        for (const Handler& h : *snapshot) {
            if (h.Gone()) {
                stale = true;
                continue;
            }
            h.thunk(h, args...);
        }
        if (stale) DropGone();
    }

    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    void Clear() { list_.reset(); }

private:
    struct Handler {
        const void* object = nullptr;
        ObjectId owner{};  // set when the object is an engine::Object: its liveness is checked
        std::array<unsigned char, 16> id{};
        void (*thunk)(const Handler&, Args...) = nullptr;
        std::shared_ptr<std::function<void(Args...)>> functor;
        bool SameAs(const Handler& o) const { return object == o.object && owner == o.owner && id == o.id; }
        bool Gone() const { return owner.generation != 0 && Object::Find(owner) == nullptr; }
    };
    using List = std::vector<Handler>;

    template <class F>
    static void StoreId(Handler& h, F f) {
        static_assert(sizeof(F) <= 16, "handler function identity does not fit");
        std::memcpy(h.id.data(), &f, sizeof(F));
    }
    // Copy-on-write: a raise in progress holds the old list.
    List& Writable() const {
        if (!list_) list_ = std::make_shared<List>();
        else if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *std::const_pointer_cast<List>(list_);
    }
    void Append(Handler h) { Writable().push_back(std::move(h)); }
    // Drops the handlers whose objects are gone; a raise under way keeps its snapshot.
    void DropGone() const {
        List& l = Writable();
        l.erase(std::remove_if(l.begin(), l.end(), [](const Handler& h) { return h.Gone(); }), l.end());
    }
    void RemoveLast(const Handler& h) {
        if (!list_) return;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i].SameAs(h)) {
                List& l = Writable();
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    mutable std::shared_ptr<const List> list_;
    std::shared_ptr<char> alive_;  // made by the first Connect; connections hold it weakly
};

}  // namespace engine
