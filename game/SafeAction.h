#pragma once
// A fault-tolerant callback list: an empty entry or a callback that fails is removed and the rest still run.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace skycrowd {

template <class... T>
class SafeAction;

/// With one argument: removes failing entries silently.
template <class T>
class SafeAction<T> {
public:
    using Fn = std::function<void(T)>;
    SafeAction& operator+=(Fn f) {
        items_.push_back(std::move(f));
        return *this;
    }
    /// Removes the first entry whose target is the same function pointer (std::function has no equality).
    SafeAction& operator-=(void (*f)(T)) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            auto* p = it->template target<void (*)(T)>();
            if (p && *p == f) {
                items_.erase(it);
                break;
            }
        }
        return *this;
    }
    void Invoke(T arg) {
        for (std::size_t i = 0; i < items_.size();) {
            bool failed = !items_[i];
            if (!failed) {
                try {
                    items_[i](arg);
                } catch (...) {
                    failed = true;
                }
            }
            if (failed) items_.erase(items_.begin() + std::ptrdiff_t(i));
            else ++i;
        }
    }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<Fn> items_;
};

/// Without arguments: logs each failure as a warning before removing the entry.
template <>
class SafeAction<> {
public:
    using Fn = std::function<void()>;
    SafeAction& operator+=(Fn f) {
        items_.push_back(std::move(f));
        return *this;
    }
    void Add(Fn f) { *this += std::move(f); }
    SafeAction& operator-=(void (*f)()) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            auto* p = it->target<void (*)()>();
            if (p && *p == f) {
                items_.erase(it);
                break;
            }
        }
        return *this;
    }
    void Invoke() {
        for (std::size_t i = 0; i < items_.size();) {
            std::string failure;
            if (!items_[i]) {
                failure = "Obj is null";
            } else {
                try {
                    items_[i]();
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown failure";
                }
            }
            if (!failure.empty()) {
                engine::Log::Warning(failure);
                items_.erase(items_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<Fn> items_;
};

}  // namespace skycrowd
