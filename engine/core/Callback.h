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
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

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
        StoreId(h, method);
        RemoveLast(h);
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
        for (const Handler& h : *snapshot) h.thunk(h, args...);
    }

    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    void Clear() { list_.reset(); }

private:
    struct Handler {
        const void* object = nullptr;
        std::array<unsigned char, 16> id{};
        void (*thunk)(const Handler&, Args...) = nullptr;
        std::shared_ptr<std::function<void(Args...)>> functor;
        bool SameAs(const Handler& o) const { return object == o.object && id == o.id; }
    };
    using List = std::vector<Handler>;

    template <class F>
    static void StoreId(Handler& h, F f) {
        static_assert(sizeof(F) <= 16, "handler function identity does not fit");
        std::memcpy(h.id.data(), &f, sizeof(F));
    }
    // Copy-on-write: a raise in progress holds the old list.
    List& Writable() {
        if (!list_) list_ = std::make_shared<List>();
        else if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *std::const_pointer_cast<List>(list_);
    }
    void Append(Handler h) { Writable().push_back(std::move(h)); }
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

    std::shared_ptr<const List> list_;
};

}  // namespace engine
