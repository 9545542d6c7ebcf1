#include "engine/scene/Transform.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// A matrix column in one register. The products below make glm's multiplications and additions in glm's
// order, lane by lane, so that every pose is bit for bit what glm gives, in far fewer instructions (glm's
// own code stays scalar here).
using Lanes = float __attribute__((vector_size(16)));

Lanes Load(const Vec4& v) {
    Lanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}

// glm's a * b: column j is ((a0 b0j + a1 b1j) + a2 b2j) + a3 b3j.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    const Lanes a0 = Load(a[0]), a1 = Load(a[1]), a2 = Load(a[2]), a3 = Load(a[3]);
    Mat4 r;
    for (int j = 0; j < 4; ++j) {
        const Vec4& c = b[j];
        const Lanes col = a0 * c[0] + a1 * c[1] + a2 * c[2] + a3 * c[3];
        std::memcpy(&r[j], &col, sizeof col);
    }
    return r;
}

// glm's m * (p, 1) as a point: (m0 p.x + m1 p.y) + (m2 p.z + m3).
Vec3 MultiplyPoint(const Mat4& m, Vec3 p) {
    const Lanes r = (Load(m[0]) * p.x + Load(m[1]) * p.y) + (Load(m[2]) * p.z + Load(m[3]) * 1.0f);
    return Vec3(r[0], r[1], r[2]);
}

// glm::translate(Mat4(1), p) * glm::mat4_cast(q) * glm::scale(Mat4(1), s), computed as glm computes it.
Mat4 LocalMatrix(Vec3 p, Quat q, Vec3 s) {
    const Mat4 identity(1.0f);
    Mat4 translate(identity);
    const Lanes t =
        Load(identity[0]) * p.x + Load(identity[1]) * p.y + Load(identity[2]) * p.z + Load(identity[3]);
    std::memcpy(&translate[3], &t, sizeof t);
    Mat4 scale(identity);
    scale[0] = identity[0] * s.x;
    scale[1] = identity[1] * s.y;
    scale[2] = identity[2] * s.z;
    return Multiply(Multiply(translate, glm::mat4_cast(q)), scale);
}
}  // namespace

void Transform::MarkDirty() {
    stamp_ = ++owner_.world().stamps_;
    MarkSubtreeDirty();
    if (watchedBelow_) NotifyMoved();
}

// Unlike marking, it cannot stop at a dirty transform: a watcher may have heard of the last move already.
void Transform::NotifyMoved() {
    for (MoveWatcher* w = watchers_; w; w = w->nextWatcher_) w->Moved();
    for (Transform* c : children_)
        if (c->watchedBelow_) c->NotifyMoved();
}

void Transform::AddWatched(std::int64_t n) {
    for (Transform* t = this; t; t = t->parent_) t->watchedBelow_ = std::uint32_t(t->watchedBelow_ + n);
}

void Transform::Watch(MoveWatcher& w) {
    w.nextWatcher_ = watchers_;
    watchers_ = &w;
    AddWatched(1);
}

void Transform::Unwatch(MoveWatcher& w) {
    for (MoveWatcher** p = &watchers_; *p; p = &(*p)->nextWatcher_) {
        if (*p != &w) continue;
        *p = w.nextWatcher_;
        w.nextWatcher_ = nullptr;
        AddWatched(-1);
        return;
    }
}

// A transform is only ever clean below clean ancestors (reading one recomputes its parents first), so the
// subtree of a dirty one is dirty already and the walk stops there.
// Children that are all dirty already (cleanChildren_ 0) are not visited at all.
void Transform::MarkSubtreeDirty() {
    if (dirty_) return;
    dirty_ = true;
    inverseValid_ = false;
    inverseRotationValid_ = false;
    if (parent_) --parent_->cleanChildren_;
    if (cleanChildren_ == 0) return;
    for (Transform* c : children_) c->MarkSubtreeDirty();
}

void Transform::Recompute() const {
    const Mat4 local = LocalMatrix(localPosition_, localRotation_, localScale_);
    if (parent_) {
        world_ = Multiply(parent_->localToWorld(), local);
        worldRotation_ = NormalizeSafe(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    if (parent_) ++parent_->cleanChildren_;
    dirty_ = false;
    inverseValid_ = false;
    inverseRotationValid_ = false;
}

const Mat4& Transform::localToWorld() const {
    if (dirty_) Recompute();
    return world_;
}

const Mat4& Transform::worldToLocal() const {
    const Mat4& m = localToWorld();
    if (!inverseValid_) {
        inverseWorld_ = glm::inverse(m);
        inverseValid_ = true;
    }
    return inverseWorld_;
}

const Quat& Transform::inverseRotation() const {
    const Quat q = rotation();
    if (!inverseRotationValid_) {
        inverseRotation_ = glm::inverse(q);
        inverseRotationValid_ = true;
    }
    return inverseRotation_;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
    localRotation_ = NormalizeSafe(q);
    MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}

Vec3 Transform::position() const {
    return Vec3(localToWorld()[3]);
}

void Transform::SetPosition(Vec3 p) {
    if (parent_) p = MultiplyPoint(parent_->worldToLocal(), p);
    SetLocalPosition(p);
}

Quat Transform::rotation() const {
    if (dirty_) Recompute();
    return worldRotation_;
}

void Transform::SetRotation(Quat q) {
    if (parent_) q = parent_->inverseRotation() * q;
    SetLocalRotation(q);
}

// One change, not two: every move walks the whole subtree to mark it.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    if (parent_) {
        p = MultiplyPoint(parent_->worldToLocal(), p);
        q = parent_->inverseRotation() * q;
    }
    localPosition_ = p;
    localRotation_ = NormalizeSafe(q);
    MarkDirty();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
    return s;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return MultiplyPoint(localToWorld(), p);
}
Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    return MultiplyPoint(worldToLocal(), p);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent) {
        assert(parent != this && !parent->IsChildOf(*this) && "SetParent would make a cycle");
        if (parent == this || parent->IsChildOf(*this)) return;
    }
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    // Dirty before it leaves: the old parent counts its clean children.
    MarkSubtreeDirty();
    GameObject& go = gameObject();
    const std::int64_t watched = watchedBelow_;
    if (parent_ && watched) parent_->AddWatched(-watched);
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else if (go.scene()) {
        go.scene()->RemoveRoot(&go);
    }
    parent_ = parent;
    if (parent_ && watched) parent_->AddWatched(watched);
    if (parent_) {
        parent_->children_.push_back(this);
        Scene* target = parent_->gameObject().scene();
        if (target != go.scene()) go.MoveToScene(target);
    } else if (go.scene()) {
        go.scene()->AddRoot(&go);
    }
    if (worldPositionStays) {
        if (parent_) {
            const Mat4& inv = parent_->worldToLocal();
            localPosition_ = Vec3(inv * Vec4(wp, 1.0f));
            localRotation_ = NormalizeSafe(parent_->inverseRotation() * wr);
            const Vec3 ps = parent_->lossyScale();
            localScale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    MarkDirty();
    go.OnHierarchyChanged();
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        const Scene* s = gameObject().scene();
        if (!s) return 0;
        const auto& roots = s->rootObjects();
        return int(std::find(roots.begin(), roots.end(), &gameObject()) - roots.begin());
    }
    const auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        // Each step takes the first child with a matching name and does not backtrack: for "A/B"
        // with two children named A, only the first is searched for B. An empty path returns this
        // transform.
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& other) const {
    // The walk starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::DetachChildren() {
    // A copy is needed because SetParent erases each child from children_ during the loop.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace engine
