#pragma once
// SafeAction<Args...>: a fault-tolerant callback list. Invoke calls the entries in order; an empty entry
// or one that throws is removed and the rest still run. With no arguments each failure is written to the
// log as a warning; with arguments failures are removed silently (an empty entry counts as "Obj is null").
//
// Every kind of entry it takes can be taken out again with -= (the first equal entry goes):
// - a free function (a lambda without captures converts to one), equal when it is the same function;
// - an (object, member function) pair, made with SafeAction::Bind, equal when both are the same;
// - any other callable with a key, {HandlerKey, callable}, equal when the key is the same.
// Entries added or removed by an entry while Invoke runs take effect for later invokes; an entry removed
// that way is not called again in the current one.
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Log.h"

namespace skycrowd {

template <class... Args>
class SafeAction {
  public:
    using Function = void (*)(Args...);

    /// An entry with its identity.
    struct Entry {
        std::function<void(Args...)> call;
        const void* owner = nullptr;
        std::array<unsigned char, 16> id{};
        bool SameAs(const Entry& o) const { return owner == o.owner && id == o.id; }
    };

    /// A keyed callable: {HandlerKey{owner, tag}, callable}.
    struct Keyed {
        engine::HandlerKey key;
        std::function<void(Args...)> call;
    };

    /// An (object, member function) entry, removable with the same pair.
    template <class T>
    static Entry Bind(T* object, void (T::*method)(Args...)) {
        Entry e;
        e.owner = object;
        StoreId(e, method);
        if (object && method) e.call = [object, method](Args... args) { (object->*method)(args...); };
        return e;
    }

    SafeAction& operator+=(Function f) { return Append(FromFunction(f)); }
    SafeAction& operator+=(Keyed k) { return Append(FromKeyed(std::move(k))); }
    SafeAction& operator+=(Entry e) { return Append(std::move(e)); }
    void Add(Function f) { *this += f; }
    void Add(Keyed k) { *this += std::move(k); }
    void Add(Entry e) { *this += std::move(e); }

    SafeAction& operator-=(Function f) { return RemoveFirst(FromFunction(f)); }
    SafeAction& operator-=(engine::HandlerKey key) { return RemoveFirst(FromKeyed({key, {}})); }
    SafeAction& operator-=(const Entry& e) { return RemoveFirst(e); }

    void Invoke(Args... args) {
        // A snapshot, so entries may edit the list; each entry is looked up again before it runs.
        const std::vector<Slot> snapshot = items_;
        for (const Slot& s : snapshot) {
            if (!Alive(s.serial)) continue;
            std::string failure;
            if (!s.entry.call) {
                failure = "Obj is null";
            } else {
                try {
                    s.entry.call(args...);
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown failure";
                }
            }
            if (failure.empty()) continue;
            if constexpr (sizeof...(Args) == 0) engine::Log::Warning(failure);
            Erase(s.serial);
        }
    }
    std::size_t size() const { return items_.size(); }

  private:
    struct Slot {
        Entry entry;
        std::uint64_t serial = 0;
    };

    template <class F>
    static void StoreId(Entry& e, F f) {
        static_assert(sizeof(F) <= sizeof(e.id), "handler identity does not fit");
        std::memcpy(e.id.data(), &f, sizeof(F));
    }
    static Entry FromFunction(Function f) {
        Entry e;
        StoreId(e, f);
        if (f) e.call = f;
        return e;
    }
    static Entry FromKeyed(Keyed k) {
        Entry e;
        e.owner = k.key.owner;
        StoreId(e, k.key.tag);
        e.call = std::move(k.call);
        return e;
    }
    SafeAction& Append(Entry e) {
        items_.push_back({std::move(e), ++serial_});
        return *this;
    }
    SafeAction& RemoveFirst(const Entry& e) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->entry.SameAs(e)) {
                items_.erase(it);
                break;
            }
        return *this;
    }
    bool Alive(std::uint64_t serial) const {
        for (const Slot& s : items_)
            if (s.serial == serial) return true;
        return false;
    }
    void Erase(std::uint64_t serial) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->serial == serial) {
                items_.erase(it);
                return;
            }
    }

    std::vector<Slot> items_;
    std::uint64_t serial_ = 0;
};

}  // namespace skycrowd
