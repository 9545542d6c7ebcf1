#pragma once
// Position, rotation and scale of a scene object, local to its parent, with cached world values.
// World = parent world × translate(localPosition) × rotate(localRotation) × scale(localScale).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

/// Hears that a transform's world pose changed (it moved, or an ancestor did, or it was reparented), so
/// that a system keeping proxies of scene objects visits only those that moved.
class MoveWatcher {
  public:
    virtual void Moved() = 0;

  protected:
    ~MoveWatcher() = default;

  private:
    friend class Transform;
    MoveWatcher* nextWatcher_ = nullptr;
};

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    /// Degrees, z then x then y (see EulerToQuat); each in [0, 360).
    Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(EulerToQuat(degrees)); }
    /// World scale, ignoring skew.
    Vec3 lossyScale() const;
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    const Mat4& localToWorld() const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

    Transform* parent() const { return parent_; }
    /// Reparents; with `worldPositionStays` the world pose is kept, otherwise the local one.
    /// A parent in another scene moves this object (and its subtree) into that scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return children_[i]; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    Transform* root();
    /// Child by name path "A/B"; null when absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    void DetachChildren();

    /// Grows whenever the world pose of this transform changes (physics reads it to sync colliders): the
    /// latest change stamp of this transform and its ancestors. Stamps come from its world's counter and only
    /// grow, so a change anywhere above gives a value never seen before in that world, without walking the
    /// subtree to say so.
    std::uint64_t version() const {
        std::uint64_t v = stamp_;
        for (const Transform* t = parent_; t; t = t->parent_) v = t->stamp_ > v ? t->stamp_ : v;
        return v;
    }

    /// `w` hears of every change to this transform's world pose until Unwatch; a watcher watches one
    /// transform at a time and leaves it before either goes.
    void Watch(MoveWatcher& w);
    void Unwatch(MoveWatcher& w);

  private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    void NotifyMoved();
    void AddWatched(std::int64_t n);
    void MarkSubtreeDirty();
    void Recompute() const;
    /// Inverse of localToWorld(), kept until the next change (every child set in world space needs it).
    const Mat4& worldToLocal() const;
    /// Inverse of rotation(), kept the same way.
    const Quat& inverseRotation() const;

    // Laid out by use: what version() and every pose read touch first (parent, stamp, flags) shares a
    // cache line with the local pose; the walks over many transforms a frame miss once per transform.
    Transform* parent_ = nullptr;
    std::uint64_t stamp_ = 0;
    mutable bool dirty_ = false;
    mutable bool inverseValid_ = false;
    mutable bool inverseRotationValid_ = false;
    // Children whose world pose is up to date; it may count too many (a clean child destroyed), never too
    // few, so that marking the subtree can skip children that are all dirty already.
    mutable std::uint32_t cleanChildren_ = 0;
    // Watchers on this transform and below it: a move tells them without visiting unwatched branches.
    std::uint32_t watchedBelow_ = 0;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Mat4 world_{1.0f};
    GameObject& owner_;
    std::vector<Transform*> children_;
    MoveWatcher* watchers_ = nullptr;
    mutable Mat4 inverseWorld_{1.0f};
    mutable Quat inverseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
