#pragma once
// StoredValue<T>: one saved value. Setting a different value stores it, asks the save system for a
// (throttled) save and then raises OnValueChanged with the new value; setting an equal value does nothing.
#include <type_traits>
#include <vector>

#include "engine/core/Callback.h"

namespace skycrowd {

/// Asks the registered save system for a throttled save; nothing when there is none.
void RequestSave();

template <class T>
class StoredValue {
public:
    StoredValue() : value() {}
    explicit StoredValue(T v) : value(std::move(v)) {}
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

    const T& Value() const { return value; }
    void Value(const T& v) {
        if constexpr (std::is_same_v<T, std::vector<int>>) {
            // A list counts as unchanged only when it is the very list held here.
            if (&v == &value) return;
        } else {
            if (value == v) return;
        }
        value = v;
        RequestSave();
        OnValueChanged.Raise(value);
    }

    /// In-place access to a list; not a set: it requests no save and raises nothing.
    template <class U = T, class = std::enable_if_t<std::is_same_v<U, std::vector<int>>>>
    std::vector<int>& Edit() {
        return value;
    }

    /// Fills the value while a document is read: no save request, no callback.
    void Load(T v) { value = std::move(v); }

    engine::Callback<T> OnValueChanged;

private:
    T value;
};

}  // namespace skycrowd
