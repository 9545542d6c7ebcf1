#pragma once
// A component field that reads and assigns as its value and tells its owner when it changes, so that the
// physics world hears of the change instead of comparing every collider's fields each step.
#include "engine/core/Math.h"

namespace engine {

template <class T, class Owner>
class Watched {
  public:
    Watched(Owner& owner, T v) : owner_(&owner), value_(v) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched& o) { return *this = o.value_; }
    Watched& operator=(const T& v) {
        if (v == value_) return *this;
        value_ = v;
        owner_->Changed();
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }

  private:
    Owner* owner_;
    T value_;
};

// A vector reads as one (its x, y and z too); assigning the whole vector tells the owner, and so does
// Changed() on the owner after setting a single axis.
template <class Owner>
class WatchedVec3 : public Vec3 {
  public:
    WatchedVec3(Owner& owner, Vec3 v) : Vec3(v), owner_(&owner) {}
    WatchedVec3(const WatchedVec3&) = delete;
    WatchedVec3& operator=(const WatchedVec3& o) { return *this = Vec3(o); }
    WatchedVec3& operator=(const Vec3& v) {
        if (v == get()) return *this;
        Vec3::operator=(v);
        owner_->Changed();
        return *this;
    }
    const Vec3& get() const { return *this; }

  private:
    Owner* owner_;
};

}  // namespace engine
