#pragma once
// Pool<T>: reuses objects, last in first out.
#include <functional>
#include <vector>

namespace skycrowd {

template <class T>
class Pool {
public:
    explicit Pool(int capacity, std::function<T()> create = {}, std::function<void(T&)> reset = {},
                  std::function<void(T&)> init = {})
        : create_(std::move(create)), reset_(std::move(reset)), init_(std::move(init)) {
        stored_.reserve(capacity > 0 ? std::size_t(capacity) : 0);
    }

    /// A stored object if there is one (no callback runs), else a new one from the create callback (a
    /// default T when there is none) with the one-time initialisation run on it.
    T Create() {
        if (!stored_.empty()) {
            T t = std::move(stored_.back());
            stored_.pop_back();
            return t;
        }
        T t = create_ ? create_() : T{};
        if (init_) init_(t);
        return t;
    }
    void Store(T obj) {
        if (reset_) reset_(obj);
        stored_.push_back(std::move(obj));
    }
    int GetSize() const { return int(stored_.size()); }

private:
    std::function<T()> create_;
    std::function<void(T&)> reset_;
    std::function<void(T&)> init_;
    std::vector<T> stored_;
};

}  // namespace skycrowd
