// PhysicsSystem over Bullet.
//
// Index
//   [SECTION] Proxies: what the system keeps for each collider, body and joint
//   [SECTION] Bullet glue: filtering, shapes, conversions
//   [SECTION] Registration (components entering and leaving)
//   [SECTION] Sync: scene → physics world
//   [SECTION] The step
//   [SECTION] Contacts
//   [SECTION] Queries
#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDebugDraw.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Proxies

struct BodyProxy;
struct JointProxy;

// A proxy hears of its transform's moves, and of its component's field changes, and is listed for the next
// sync; the sync visits only those listed.
struct ColliderProxy final : MoveWatcher {
    // Laid out by use, hot first: the sync reads the first two cache lines of a listed collider, and a
    // moving one's centre and target; a step reads its centre and poses.
    PhysicsSystem::Impl* system = nullptr;
    Collider* collider = nullptr;
    const Transform* transform = nullptr;  // the collider's; a component never changes object
    std::uint64_t version = ~0ull;
    std::unique_ptr<btCollisionObject> own;  // set while it follows its transform on its own
    std::unique_ptr<btConvexShape> shape;    // the volume, centred on the collider's centre
    BodyProxy* body = nullptr;               // set while this collider is its body's shape
    bool trigger = false;
    bool moving = false;
    bool inWorld = false;
    bool listed = false;        // in Impl::changedColliders
    bool fieldsChanged = true;  // a field of the collider was assigned (or its layer set) since the last look
    int layer = 0;
    float thickness = 0.0f;  // moves longer than this in one step are swept
    ColliderShape desc;
    Vec3 scale{1.0f};
    Vec3 centreLocal{0.0f};
    ObjectId root;
    std::uint32_t serial = 0;                           // names the collider in contact pairs; never reused
    btTransform centre = btTransform::getIdentity();    // shape centre in the object's frame (scaled)
    btTransform stepPose = btTransform::getIdentity();  // object pose at the end of the last step
    btTransform target = btTransform::getIdentity();    // object pose to reach over the next steps
    btVector3 moveVelocity{0, 0, 0};
    std::uint64_t moveStamp = 0;
    std::size_t index = 0;  // in Impl::colliders

    btCollisionObject* object() const;
    void Moved() override;
};

struct BodyProxy final : MoveWatcher {
    PhysicsSystem::Impl* system = nullptr;
    Rigidbody* rb = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    ColliderProxy* primary = nullptr;
    bool pickPrimary = true;
    bool rebuild = true;
    bool inWorld = false;
    // Configuration the body was built with.
    bool kinematic = false, gravity = true;
    float mass = 1, drag = 0, angularDrag = 0;
    int depth = 0;
    std::uint64_t version = ~0ull;
    btTransform stepPose = btTransform::getIdentity();
    btTransform target = btTransform::getIdentity();
    bool moving = false;
    btVector3 moveVelocity{0, 0, 0};
    std::uint64_t moveStamp = 0;
    btVector3 preVelocity{0, 0, 0};  // dynamic: velocity before the current step
    btTransform prePose = btTransform::getIdentity();
    // A kinematic body without a collider, out of the world (a living figure's bone), is dormant: the
    // sync leaves it alone until its isKinematic changes (KinematicChanged lists it) or a collider comes.
    bool dormant = false;
    bool woken = false;               // listed in Impl::wokenBodies
    bool listed = false;              // in Impl::changedBodies
    bool watching = false;            // watches its transform (while not dormant)
    std::size_t slot = 0;             // in Impl::liveBodies or Impl::dormantBodies
    std::vector<JointProxy*> joints;  // joints that named this body at their last resolution

    bool dynamic() const { return inWorld && !kinematic; }
    void Moved() override;
    // A body's frame sits at its collider's centre (its centre of mass), not at the object's origin.
    btTransform Offset() const;
};

btTransform BodyProxy::Offset() const {
    return primary ? primary->centre : btTransform::getIdentity();
}

btCollisionObject* ColliderProxy::object() const {
    if (body) return body->body.get();
    return own.get();
}

struct JointProxy {
    Joint* joint = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyProxy* a = nullptr;  // the constraint's bodies while it is held
    BodyProxy* b = nullptr;
    std::size_t held = 0;  // in Impl::heldJoints while held
    // The bodies found at the last resolution; a change to either resolves the joint again.
    BodyProxy* own = nullptr;
    BodyProxy* other = nullptr;
    bool dirty = false;
    bool unresolved = false;  // a body it names has no proxy yet: any new body resolves it again
};

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Bullet glue

namespace {

constexpr float kMinSize = 1e-3f;
// A contact begins below this separation (world units); once begun it lasts while Bullet keeps the point.
constexpr float kSolidBeginDistance = 0.01f;
constexpr float kTriggerBeginDistance = 0.0f;

btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 ToVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat ToQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

btTransform PoseOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

ColliderProxy* ProxyOf(const btCollisionObject* o) {
    return o ? static_cast<ColliderProxy*>(o->getUserPointer()) : nullptr;
}
ColliderProxy* ProxyOf(const btBroadphaseProxy* p) {
    return ProxyOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

ObjectId RootOf(Transform& t) {
    return t.root()->gameObject().id();
}

bool SameFigure(const ColliderProxy& a, const ColliderProxy& b) {
    return a.root == b.root;
}

bool LayersAllow(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
           (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
}

// Pairs form only between colliders whose layers collide and that belong to different object trees.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!LayersAllow(p0, p1)) return false;
        const ColliderProxy* a = ProxyOf(p0);
        const ColliderProxy* b = ProxyOf(p1);
        return a && b && !SameFigure(*a, *b);
    }
};

// Bullet skips pairs of two sleeping objects; colliders that follow their transforms are kept asleep so
// that only those that move pay for bounds updates, yet two of them must still be able to touch.
class Dispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->isActive() && !b->isActive() && !(a->isStaticObject() && b->isStaticObject())) return false;
        if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
        const ColliderProxy* pa = ProxyOf(a);
        const ColliderProxy* pb = ProxyOf(b);
        if (!pa || !pb || SameFigure(*pa, *pb)) return false;
        return LayersAllow(a->getBroadphaseHandle(), b->getBroadphaseHandle());
    }
};

std::unique_ptr<btConvexShape> MakeShape(const ColliderShape& s, float& thickness) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            const btVector3 h = ToBt(glm::max(s.halfExtents, Vec3(kMinSize)));
            auto box = std::make_unique<btBoxShape>(h);
            // Bullet's box margin sits inside the box; keep it thinner than the box.
            box->setMargin(std::min(0.04f, 0.25f * h.minAxis() == 0 ? 0.04f : 0.25f * h[h.minAxis()]));
            thickness = h[h.minAxis()];
            return box;
        }
        case ColliderShape::Kind::Sphere: {
            const float r = std::max(s.radius, kMinSize);
            thickness = r;
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Kind::Capsule: {
            const float r = std::max(s.radius, kMinSize);
            const float cylinder = std::max(0.0f, s.height - 2.0f * r);
            thickness = r;
            if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

btTransform Lerp(const btTransform& a, const btTransform& b, float t) {
    btTransform out;
    out.setOrigin(a.getOrigin().lerp(b.getOrigin(), t));
    out.setRotation(a.getRotation().slerp(b.getRotation(), t));
    return out;
}

// Removes list[at] in constant time; the element moved into its place learns its new index.
template <class T>
void SwapRemove(std::vector<T*>& list, std::size_t at, std::size_t T::*index) {
    list[at] = list.back();
    list[at]->*index = at;
    list.pop_back();
}

std::uint64_t PairKey(const ColliderProxy& a, const ColliderProxy& b) {
    const std::uint32_t lo = std::min(a.serial, b.serial), hi = std::max(a.serial, b.serial);
    return (std::uint64_t(lo) << 32) | hi;
}

}  // namespace

struct PhysicsSystem::Impl {
    explicit Impl(World& w) : world(w) {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        dynamics.setForceUpdateAllAabbs(false);
        broadphase.m_deferedcollide = true;
        dynamics.getPairCache()->setOverlapFilterCallback(&filter);
        matrix.fill(0xffffffffu);
        // Room for a busy level's contacts up front, so that steps do not allocate as the lists grow.
        touching.reserve(1024);
        current.reserve(1024);
        currentKeys.reserve(1024);
        sweepHits.reserve(256);
        moves.reserve(256);
        events.reserve(256);
        spareEvents.reserve(256);
    }
    ~Impl() { Clear(); }

    World& world;
    // Declared before the world that uses them, so that they outlive it.
    PairFilter filter;
    btEmptyShape emptyShape;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    std::array<std::uint32_t, 32> matrix{};

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<JointProxy>> joints;
    std::vector<JointProxy*> heldJoints;    // joints whose constraint is in the world
    std::vector<BodyProxy*> dynamicBodies;  // parents before children
    std::vector<BodyProxy*> liveBodies;     // every body not dormant
    std::vector<BodyProxy*> dormantBodies;
    std::vector<BodyProxy*> wokenBodies;  // dormant bodies whose isKinematic changed since the last sync
    // Changed since the last sync (moved, a field set, added, woken): all the sync looks at.
    std::vector<ColliderProxy*> changedColliders;
    std::vector<BodyProxy*> changedBodies;
    std::vector<ColliderProxy*> spareColliders;
    std::vector<std::uint64_t> changedBits;  // by collider index, set only inside Sync
    std::vector<BodyProxy*> spareBodies;
    std::vector<std::uint8_t> onBody;  // by collider index: the collider is its body's shape
    std::vector<ColliderProxy*> movingColliders;
    std::vector<BodyProxy*> movingBodies;
    std::vector<JointProxy*> dirtyJoints;
    std::vector<JointProxy*> spareJoints;
    std::vector<JointProxy*> unresolvedJoints;
    bool dynamicUnsorted = false;
    std::uint32_t nextSerial = 1;
    double accumulator = 0;
    std::uint64_t steps = 0;
    SyncStats stats;
    double libraryMs = 0.0;
    bool shutDown = false;

    struct Touch {
        std::uint64_t key;
        ColliderProxy* a;
        ColliderProxy* b;
        btVector3 point;
    };
    struct Event {
        Ref<Collider> a, b;
        bool trigger;
        Vec3 point, velocityA, velocityB;
    };
    std::vector<std::uint64_t> touching;  // sorted keys of the previous step
    std::vector<Touch> current;
    // A step's move of a follower that jumps further than its collider is thick, swept after the step.
    struct Move {
        ColliderProxy* sweep;  // the collider to sweep
        btTransform from, to;  // poses of the object
        btTransform centre;    // the collider's centre in the object's frame
    };
    std::vector<Move> moves;
    // Where the centre is at either end decides; most moves are short and are not kept.
    void AddMove(ColliderProxy& c, const btTransform& from, const btTransform& to,
                 const btTransform& centre) {
        const btVector3 fromC = from(centre.getOrigin()), toC = to(centre.getOrigin());
        if ((toC - fromC).length() > c.thickness) moves.push_back({&c, from, to, centre});
    }
    std::vector<std::pair<ColliderProxy*, btVector3>> sweepHits;
    std::vector<std::uint64_t> currentKeys;
    std::vector<Event> events;
    std::vector<Event> spareEvents;

    int Group(int layer) const { return int(1u << std::clamp(layer, 0, 31)); }
    int Mask(int layer) const { return int(matrix[std::size_t(std::clamp(layer, 0, 31))]); }

    void Clear();
    // Registration.
    void DetachJoints(BodyProxy& b);
    void TakeOut(BodyProxy& b);
    void RemoveFromWorld(ColliderProxy& c);
    void RemoveBody(BodyProxy& b);
    void SetDormant(BodyProxy& b, bool on);
    void Unwake(BodyProxy& b);
    void SetBody(ColliderProxy& c, BodyProxy* b);
    void DirtyJoint(JointProxy& j);
    void Unlist(JointProxy& j);
    void List(ColliderProxy& c) {
        if (c.listed) return;
        c.listed = true;
        changedColliders.push_back(&c);
    }
    void List(BodyProxy& b) {
        if (b.listed) return;
        b.listed = true;
        changedBodies.push_back(&b);
    }
    void Unlist(ColliderProxy& c) {
        if (!c.listed) return;
        c.listed = false;
        std::erase(changedColliders, &c);
    }
    void Unlist(BodyProxy& b) {
        if (!b.listed) return;
        b.listed = false;
        std::erase(changedBodies, &b);
    }
    void SetWatching(BodyProxy& b, bool on) {
        if (b.watching == on) return;
        b.watching = on;
        Transform& t = b.rb->transform();
        if (on)
            t.Watch(b);
        else
            t.Unwatch(b);
    }
    bool SyncBody(BodyProxy& b);
    // Sync.
    void Sync();
    void SyncCollider(ColliderProxy& c);
    bool SyncColliderParams(ColliderProxy& c, bool versionChanged);
    void BuildShape(ColliderProxy& c);
    void BindOwn(ColliderProxy& c);
    void PickPrimary(BodyProxy& b);
    void RebuildBody(BodyProxy& b);
    void SyncJoints();
    void RefreshBounds();
    void HoldJoint(JointProxy& j);
    void ReleaseJoint(JointProxy& j);
    void RefreshMasks();
    // Step.
    void SubStep(int k, int n);
    void WriteBack();
    void Deliver();
    // Contacts.
    void Collect();
    // `from` and `to` are poses of the mover's centre.
    void Sweep(ColliderProxy& mover, const btTransform& from, const btTransform& to);
    btVector3 VelocityOf(const ColliderProxy& c) const;
};

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Registration

PhysicsSystem& PhysicsSystem::Of(World& world) {
    if (auto* s = world.GetSystem<PhysicsSystem>()) return *s;
    auto& s = world.AddSystem<PhysicsSystem>(world);
    world.AddPhase(Phase::Physics, &s);
    return s;
}

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::Shutdown() {
    impl_->Clear();
    impl_->shutDown = true;
}

void PhysicsSystem::Impl::Clear() {
    for (JointProxy* j : std::vector<JointProxy*>(heldJoints)) ReleaseJoint(*j);
    for (auto& j : joints) j->joint->proxy_ = nullptr;
    joints.clear();
    for (auto& c : colliders) {
        RemoveFromWorld(*c);
        c->collider->transform().Unwatch(*c);
        c->collider->proxy_ = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        SetWatching(*b, false);
        b->rb->proxy_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    dynamicBodies.clear();
    liveBodies.clear();
    dormantBodies.clear();
    wokenBodies.clear();
    changedColliders.clear();
    changedBodies.clear();
    onBody.clear();
    dirtyJoints.clear();
    unresolvedJoints.clear();
    movingColliders.clear();
    movingBodies.clear();
    touching.clear();
    events.clear();
}

void PhysicsSystem::Add(Collider& c) {
    Impl& m = *impl_;
    if (c.proxy_ || m.shutDown) return;
    auto p = std::make_unique<ColliderProxy>();
    p->system = &m;
    p->collider = &c;
    p->transform = &c.transform();
    p->serial = m.nextSerial++;
    p->index = m.colliders.size();
    c.proxy_ = p.get();
    c.transform().Watch(*p);
    m.List(*p);
    m.colliders.push_back(std::move(p));
    m.onBody.push_back(0);
    if (Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>())
        if (rb->proxy_ && !rb->proxy_->primary) {
            rb->proxy_->pickPrimary = true;
            m.SetDormant(*rb->proxy_, false);
            m.List(*rb->proxy_);
        }
}

void PhysicsSystem::Impl::RemoveFromWorld(ColliderProxy& c) {
    if (c.moving) {
        c.moving = false;
        std::erase(movingColliders, &c);
    }
    if (c.own) {
        if (c.inWorld) dynamics.removeCollisionObject(c.own.get());
        c.own.reset();
    }
    c.inWorld = false;
}

void PhysicsSystem::Remove(Collider& c) {
    Impl& m = *impl_;
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    if (BodyProxy* b = p->body) {
        // The body loses its shape; it is rebuilt (with another collider or none) at the next sync.
        m.TakeOut(*b);
        b->body->setCollisionShape(&m.emptyShape);
        b->body->setUserPointer(nullptr);
        b->primary = nullptr;
        b->pickPrimary = b->rebuild = true;
        m.SetDormant(*b, false);
        m.List(*b);
    }
    m.RemoveFromWorld(*p);
    c.transform().Unwatch(*p);
    m.Unlist(*p);
    c.proxy_ = nullptr;
    const std::size_t i = p->index;
    std::swap(m.colliders[i], m.colliders.back());
    m.colliders[i]->index = i;
    m.colliders.pop_back();
    m.onBody[i] = m.onBody.back();
    m.onBody.pop_back();
}

void PhysicsSystem::Add(Rigidbody& rb) {
    Impl& m = *impl_;
    if (rb.proxy_ || m.shutDown) return;
    auto p = std::make_unique<BodyProxy>();
    p->system = &m;
    p->rb = &rb;
    p->index = m.bodies.size();
    p->slot = m.liveBodies.size();
    rb.proxy_ = p.get();
    m.liveBodies.push_back(p.get());
    m.SetWatching(*p, true);
    m.List(*p);
    m.bodies.push_back(std::move(p));
    // Joints waiting for a body may name this one.
    for (JointProxy* j : m.unresolvedJoints) m.DirtyJoint(*j);
}

void PhysicsSystem::Impl::RemoveBody(BodyProxy& b) {
    TakeOut(b);
    SetWatching(b, false);
    Unlist(b);
    if (b.primary) {
        SetBody(*b.primary, nullptr);  // it follows its transform on its own from the next sync
        b.primary->version = ~0ull;
        List(*b.primary);
        b.primary = nullptr;
    }
    if (b.moving) std::erase(movingBodies, &b);
    // The joints that named it forget it (the proxy goes) and look again.
    for (JointProxy* j : b.joints) {
        if (j->own == &b) j->own = nullptr;
        if (j->other == &b) j->other = nullptr;
        DirtyJoint(*j);
    }
    b.joints.clear();
    Unwake(b);
    SwapRemove(b.dormant ? dormantBodies : liveBodies, b.slot, &BodyProxy::slot);
}

void PhysicsSystem::Impl::Unwake(BodyProxy& b) {
    if (!b.woken) return;
    b.woken = false;
    std::erase(wokenBodies, &b);
}

void PhysicsSystem::Impl::SetBody(ColliderProxy& c, BodyProxy* b) {
    c.body = b;
    onBody[c.index] = b != nullptr;
}

void PhysicsSystem::KinematicChanged(Rigidbody& rb) {
    BodyProxy* p = rb.proxy_;
    if (!p || !p->dormant || p->woken) return;
    p->woken = true;
    impl_->wokenBodies.push_back(p);
}

void PhysicsSystem::Changed(Rigidbody& rb) {
    BodyProxy* p = rb.proxy_;
    if (!p) return;
    if (p->dormant)
        KinematicChanged(rb);
    else
        impl_->List(*p);
}

void PhysicsSystem::Changed(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    p->fieldsChanged = true;
    // A body's collider is looked at with its body.
    if (p->body)
        impl_->List(*p->body);
    else
        impl_->List(*p);
}

void PhysicsSystem::Impl::SetDormant(BodyProxy& b, bool on) {
    if (b.dormant == on) return;
    SwapRemove(on ? liveBodies : dormantBodies, b.slot, &BodyProxy::slot);
    std::vector<BodyProxy*>& to = on ? dormantBodies : liveBodies;
    b.slot = to.size();
    to.push_back(&b);
    b.dormant = on;
    SetWatching(b, !on);
    if (!on) List(b);
}

void PhysicsSystem::Impl::DirtyJoint(JointProxy& j) {
    if (j.dirty) return;
    j.dirty = true;
    dirtyJoints.push_back(&j);
}

void PhysicsSystem::Impl::Unlist(JointProxy& j) {
    if (j.own) std::erase(j.own->joints, &j);
    if (j.other) std::erase(j.other->joints, &j);
    j.own = j.other = nullptr;
    if (j.unresolved) {
        std::erase(unresolvedJoints, &j);
        j.unresolved = false;
    }
}

void PhysicsSystem::Remove(Rigidbody& rb) {
    Impl& m = *impl_;
    BodyProxy* p = rb.proxy_;
    if (!p) return;
    m.RemoveBody(*p);
    rb.proxy_ = nullptr;
    const std::size_t i = p->index;
    std::swap(m.bodies[i], m.bodies.back());
    m.bodies[i]->index = i;
    m.bodies.pop_back();
}

void PhysicsSystem::Add(Joint& j) {
    Impl& m = *impl_;
    if (j.proxy_ || m.shutDown) return;
    auto p = std::make_unique<JointProxy>();
    p->joint = &j;
    p->index = m.joints.size();
    j.proxy_ = p.get();
    m.DirtyJoint(*p);
    m.joints.push_back(std::move(p));
}

void PhysicsSystem::Remove(Joint& j) {
    Impl& m = *impl_;
    JointProxy* p = j.proxy_;
    if (!p) return;
    m.ReleaseJoint(*p);
    m.Unlist(*p);
    if (p->dirty) std::erase(m.dirtyJoints, p);
    j.proxy_ = nullptr;
    const std::size_t i = p->index;
    std::swap(m.joints[i], m.joints.back());
    m.joints[i]->index = i;
    m.joints.pop_back();
}

// Out of the world, keeping a dynamic body's motion for when it comes back.
void PhysicsSystem::Impl::TakeOut(BodyProxy& b) {
    DetachJoints(b);
    if (!b.inWorld) return;
    if (!b.kinematic) {
        b.rb->velocity_ = ToVec(b.body->getLinearVelocity());
        b.rb->angularVelocity_ = ToVec(b.body->getAngularVelocity());
    }
    dynamics.removeRigidBody(b.body.get());
    if (!b.kinematic) std::erase(dynamicBodies, &b);
    b.inWorld = false;
}

// Every joint held by the body lets go; those that name it are resolved again at the next sync.
void PhysicsSystem::Impl::DetachJoints(BodyProxy& b) {
    for (JointProxy* j : b.joints) {
        if (j->constraint && (j->a == &b || j->b == &b)) ReleaseJoint(*j);
        DirtyJoint(*j);
    }
}

void PhysicsSystem::SetVelocity(Rigidbody& rb, Vec3 linear, Vec3 angular) {
    rb.velocity_ = linear;
    rb.angularVelocity_ = angular;
    BodyProxy* p = rb.proxy_;
    if (p && p->dynamic() && !p->rebuild && rb.isKinematic == p->kinematic) {
        p->body->setLinearVelocity(ToBt(linear));
        p->body->setAngularVelocity(ToBt(angular));
        p->body->activate(true);
    }
}

Vec3 PhysicsSystem::Velocity(const Rigidbody& rb) const {
    const BodyProxy* p = rb.proxy_;
    if (p && p->inWorld && !p->rebuild) return ToVec(p->body->getLinearVelocity());
    return rb.velocity_;
}

Vec3 PhysicsSystem::AngularVelocity(const Rigidbody& rb) const {
    const BodyProxy* p = rb.proxy_;
    if (p && p->inWorld && !p->rebuild) return ToVec(p->body->getAngularVelocity());
    return rb.angularVelocity_;
}

void PhysicsSystem::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    Impl& m = *impl_;
    const std::uint32_t before = m.matrix[std::size_t(a)];
    if (collide) {
        m.matrix[std::size_t(a)] |= 1u << b;
        m.matrix[std::size_t(b)] |= 1u << a;
    } else {
        m.matrix[std::size_t(a)] &= ~(1u << b);
        m.matrix[std::size_t(b)] &= ~(1u << a);
    }
    if (before != m.matrix[std::size_t(a)]) m.RefreshMasks();
}

bool PhysicsSystem::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (impl_->matrix[std::size_t(a)] >> b) & 1u;
}

void PhysicsSystem::Impl::RefreshMasks() {
    // The broadphase looks for new pairs only around objects that enter or move: re-enter them all.
    for (auto& c : colliders) {
        if (!c->inWorld) continue;
        if (c->own) {
            dynamics.removeCollisionObject(c->own.get());
            dynamics.addCollisionObject(c->own.get(), Group(c->layer), Mask(c->layer));
            c->own->forceActivationState(ISLAND_SLEEPING);
        } else if (c->body && c->body->inWorld) {
            btRigidBody* body = c->body->body.get();
            const int state = body->getActivationState();
            dynamics.removeRigidBody(body);
            dynamics.addRigidBody(body, Group(c->layer), Mask(c->layer));
            if (!c->body->gravity) body->setGravity(btVector3(0, 0, 0));
            body->forceActivationState(state);
        }
    }
}

void PhysicsSystem::SetGravity(Vec3 g) {
    impl_->dynamics.setGravity(ToBt(g));
}
Vec3 PhysicsSystem::gravity() const {
    return ToVec(impl_->dynamics.getGravity());
}

void PhysicsSystem::DebugDraw(DebugGeometry& out) const {
    LineCollector drawer(out);
    btIDebugDraw* before = impl_->dynamics.getDebugDrawer();
    impl_->dynamics.setDebugDrawer(&drawer);
    for (const auto& c : impl_->colliders) {
        const btCollisionObject* o = c->inWorld ? c->object() : nullptr;
        if (!o) continue;
        drawer.SetColor(c->trigger           ? kTriggerColor
                        : !c->body           ? kStaticColor
                        : c->body->kinematic ? kKinematicColor
                                             : kDynamicColor);
        impl_->dynamics.debugDrawObject(o->getWorldTransform(), o->getCollisionShape(), btVector3(1, 1, 1));
    }
    impl_->dynamics.setDebugDrawer(before);
}

std::size_t PhysicsSystem::colliderCount() const {
    return impl_->colliders.size();
}
std::size_t PhysicsSystem::bodyCount() const {
    return impl_->bodies.size();
}
std::size_t PhysicsSystem::activeJointCount() const {
    return impl_->heldJoints.size();
}
std::uint64_t PhysicsSystem::stepCount() const {
    return impl_->steps;
}
PhysicsSystem::SyncStats PhysicsSystem::Stats() const {
    return impl_->stats;
}
double PhysicsSystem::libraryMilliseconds() const {
    return impl_->libraryMs;
}
void PhysicsSystem::ResetLibraryMilliseconds() {
    impl_->libraryMs = 0.0;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Sync

void PhysicsSystem::SyncTransforms() {
    impl_->Sync();
    impl_->RefreshBounds();
}

// Moved objects get their bounds in the next step; a query before it needs them now.
void PhysicsSystem::Impl::RefreshBounds() {
    for (ColliderProxy* c : movingColliders) dynamics.updateSingleAabb(c->own.get());
    for (BodyProxy* b : movingBodies) dynamics.updateSingleAabb(b->body.get());
}

void ColliderProxy::Moved() {
    if (!body) system->List(*this);  // a body's collider moves with its body
}

void BodyProxy::Moved() {
    system->List(*this);
}

void PhysicsSystem::Impl::Sync() {
    // 0. Dormant bodies wake when they turn dynamic (a collider appearing wakes them itself). They wake in
    //    the order of their slots, each taking the last dormant body into its own slot, so that bodies
    //    enter the world in the same order however their flags were set.
    if (!wokenBodies.empty()) {
        std::sort(wokenBodies.begin(), wokenBodies.end(),
                  [](const BodyProxy* x, const BodyProxy* y) { return x->slot < y->slot; });
        for (BodyProxy* next : wokenBodies) {
            // A body that wakes leaves its slot to the last dormant body, which is looked at there next.
            for (BodyProxy* b = next; b && b->woken;) {
                b->woken = false;
                if (!b->dormant || b->rb->isKinematic) break;
                const std::size_t slot = b->slot;
                SetDormant(*b, false);
                b = slot < dormantBodies.size() ? dormantBodies[slot] : nullptr;
            }
        }
        wokenBodies.clear();
    }
    stats.synced = 0;
    // 1. Bodies that changed, in the order of their slots among the live bodies, as if each live body were
    //    looked at in turn (a body that did not change has nothing to do). One that turns dormant leaves its
    //    slot to the last live body, which is looked at there next.
    std::vector<BodyProxy*> bodyList;
    bodyList.swap(spareBodies);
    bodyList.swap(changedBodies);
    std::sort(bodyList.begin(), bodyList.end(),
              [](const BodyProxy* x, const BodyProxy* y) { return x->slot < y->slot; });
    for (BodyProxy* next : bodyList) {
        for (BodyProxy* b = next; b && b->listed;) {
            const std::size_t slot = b->slot;
            if (!SyncBody(*b)) break;
            b = slot < liveBodies.size() ? liveBodies[slot] : nullptr;
        }
    }
    bodyList.clear();
    spareBodies.swap(bodyList);
    // 2. Colliders on their own that changed, in the order of the collider list.
    std::vector<ColliderProxy*> colliderList;
    colliderList.swap(spareColliders);
    colliderList.swap(changedColliders);
    // Put in index order by a bitmap of their indices, read back word by word: cheaper than a sort of the
    // list, and the same order (an index is the collider's alone).
    const std::size_t words = (colliders.size() + 63) / 64;
    if (changedBits.size() < words) changedBits.resize(words);
    for (const ColliderProxy* c : colliderList)
        changedBits[c->index >> 6] |= std::uint64_t(1) << (c->index & 63);
    std::size_t listed = 0;
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = changedBits[w]; bits; bits &= bits - 1)
            colliderList[listed++] = colliders[w * 64 + std::size_t(std::countr_zero(bits))].get();
        changedBits[w] = 0;
    }
    colliderList.resize(listed);
    for (ColliderProxy* c : colliderList) {
        if (!c->listed) continue;
        c->listed = false;
        if (onBody[c->index]) continue;  // its body looks at it
        SyncCollider(*c);
    }
    colliderList.clear();
    spareColliders.swap(colliderList);
    // 3. Joints, once bodies have settled.
    if (!dirtyJoints.empty()) SyncJoints();
    if (dynamicUnsorted) {
        std::stable_sort(dynamicBodies.begin(), dynamicBodies.end(),
                         [](const BodyProxy* x, const BodyProxy* y) { return x->depth < y->depth; });
        dynamicUnsorted = false;
    }
}

// Picks its collider, picks up configuration changes, follows or teleports to its transform. True when it
// turned dormant, leaving its slot among the live bodies.
bool PhysicsSystem::Impl::SyncBody(BodyProxy& b) {
    b.listed = false;
    ++stats.synced;
    Rigidbody& rb = *b.rb;
    if (b.pickPrimary) PickPrimary(b);
    const Transform& t = rb.transform();
    const std::uint64_t version = t.version();
    if (b.primary && SyncColliderParams(*b.primary, b.primary->version != version)) b.rebuild = true;
    if (rb.isKinematic != b.kinematic || rb.useGravity != b.gravity || rb.mass != b.mass ||
        rb.drag != b.drag || rb.angularDrag != b.angularDrag)
        b.rebuild = true;
    if (b.rebuild) {
        RebuildBody(b);
        if (!b.inWorld && b.kinematic && !b.primary && !b.pickPrimary && !b.rebuild) {
            SetDormant(b, true);
            return true;
        }
        return false;
    }
    if (!b.inWorld) return false;
    if (version == b.version) return false;
    b.version = version;
    if (b.primary) b.primary->version = b.version;
    const btTransform pose = PoseOf(t);
    if (b.kinematic) {
        // Bullet updates the bounds of kinematic bodies in the step; a query updates them itself.
        b.target = pose;
        b.body->setWorldTransform(pose * b.Offset());
        if (!b.moving) {
            b.moving = true;
            movingBodies.push_back(&b);
        }
    } else {
        // The scene moved a dynamic body: it jumps there, keeping its velocity.
        const btTransform at = pose * b.Offset();
        b.body->setWorldTransform(at);
        b.body->setInterpolationWorldTransform(at);
        b.body->activate(true);
        b.stepPose = pose;
        dynamics.updateSingleAabb(b.body.get());
    }
    return false;
}

// Binds it, picks up changes, follows its transform.
void PhysicsSystem::Impl::SyncCollider(ColliderProxy& c) {
    ++stats.synced;
    const Transform& t = *c.transform;
    const std::uint64_t version = t.version();
    const bool versionChanged = version != c.version;
    if (!c.own) {
        if (Rigidbody* rb = c.collider->gameObject().GetComponent<Rigidbody>())
            if (rb->proxy_ && (!rb->proxy_->primary || rb->proxy_->pickPrimary)) {
                List(c);  // its body may take it: the next sync tells
                return;
            }
        SyncColliderParams(c, true);
        BindOwn(c);
        return;
    }
    if (SyncColliderParams(c, versionChanged)) {
        BindOwn(c);
        return;
    }
    if (!versionChanged) return;
    c.version = version;
    c.target = PoseOf(t);
    c.own->setWorldTransform(c.target * c.centre);
    if (!c.moving) {
        c.moving = true;
        movingColliders.push_back(&c);
        // Awake for this frame's steps, which update the bounds of awake objects only.
        c.own->setActivationState(ACTIVE_TAG);
    }
}

// True when the collider's volume, trigger flag or layer changed and its object must be rebuilt.
bool PhysicsSystem::Impl::SyncColliderParams(ColliderProxy& c, bool versionChanged) {
    Collider& col = *c.collider;
    bool changed = !c.shape;
    if (versionChanged) {
        Transform& t = col.transform();
        // One walk up for both the root and the world scale, the product lossyScale() forms.
        Vec3 s = t.localScale();
        Transform* top = &t;
        for (Transform* p = t.parent(); p; p = p->parent()) {
            s *= p->localScale();
            top = p;
        }
        const ObjectId root = top->gameObject().id();
        if (!(root == c.root)) {
            c.root = root;
            if (btCollisionObject* o = c.object())
                if (o->getBroadphaseHandle())
                    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(),
                                                                              &dispatcher);
        }
        if (s != c.scale) {
            c.scale = s;
            changed = true;
        }
    }
    // The fields tell when they are assigned: a collider that only moved, at the same scale, keeps its
    // volume.
    if (!changed && c.fieldsChanged) {
        const ColliderShape desc = col.WorldShape(c.scale);
        if (!(desc == c.desc) || col.center != c.centreLocal) changed = true;
        if (col.isTrigger != c.trigger || col.gameObject().layer() != c.layer) changed = true;
    }
    c.fieldsChanged = false;
    if (changed) BuildShape(c);
    return changed;
}

void PhysicsSystem::Impl::BuildShape(ColliderProxy& c) {
    Collider& col = *c.collider;
    c.desc = col.WorldShape(c.scale);
    c.centreLocal = col.center;
    c.trigger = col.isTrigger;
    c.layer = std::clamp(col.gameObject().layer(), 0, 31);
    c.root = RootOf(col.transform());
    c.centre = btTransform(btQuaternion::getIdentity(), ToBt(col.center * c.scale));
    // The old shape may still be in use by an object in the world: take that out first.
    if (c.own) RemoveFromWorld(c);
    if (c.body) c.body->rebuild = true;
    auto shape = MakeShape(c.desc, c.thickness);
    if (c.body && c.body->body) {
        TakeOut(*c.body);
        c.body->body->setCollisionShape(&emptyShape);
    }
    c.shape = std::move(shape);
}

void PhysicsSystem::Impl::BindOwn(ColliderProxy& c) {
    RemoveFromWorld(c);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.shape.get());
    o->setUserPointer(&c);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    const Transform& t = c.collider->transform();
    c.version = t.version();
    c.target = c.stepPose = PoseOf(t);
    o->setWorldTransform(c.target * c.centre);
    dynamics.addCollisionObject(o.get(), Group(c.layer), Mask(c.layer));
    o->forceActivationState(ISLAND_SLEEPING);  // bounds are updated by Sync when it moves
    c.own = std::move(o);
    c.inWorld = true;
}

void PhysicsSystem::Impl::PickPrimary(BodyProxy& b) {
    b.pickPrimary = false;
    if (b.primary) return;
    for (auto& comp : b.rb->gameObject().components()) {
        auto* col = dynamic_cast<Collider*>(comp.get());
        if (!col || !col->proxy_) continue;
        ColliderProxy& c = *col->proxy_;
        RemoveFromWorld(c);
        SetBody(c, &b);
        b.primary = &c;
        break;
    }
    b.rebuild = true;
}

void PhysicsSystem::Impl::RebuildBody(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    b.rebuild = false;
    // A dynamic body keeps its motion across the rebuild; one turning dynamic starts from the velocity
    // last asked for.
    TakeOut(b);
    btVector3 lin = ToBt(rb.velocity_), ang = ToBt(rb.angularVelocity_);
    if (b.moving) {
        b.moving = false;
        std::erase(movingBodies, &b);
    }

    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    if (b.kinematic) {
        rb.velocity_ = Vec3(0.0f);
        rb.angularVelocity_ = Vec3(0.0f);
        lin = ang = btVector3(0, 0, 0);
    }

    ColliderProxy* c = b.primary;
    if (c && !c->shape) SyncColliderParams(*c, true);
    btCollisionShape* shape = &emptyShape;
    if (c) shape = c->shape.get();
    const float mass = b.kinematic ? 0.0f : std::max(rb.mass.get(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
        if (c)
            c->shape->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.004f * mass);  // a 0.1-unit ball
    }
    const Transform& t = rb.transform();
    const btTransform pose = PoseOf(t);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose * b.Offset();
    info.m_linearDamping = std::clamp(1.0f - std::exp(-std::max(rb.drag.get(), 0.0f)), 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(1.0f - std::exp(-std::max(rb.angularDrag.get(), 0.0f)), 0.0f, 1.0f);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(c);
    int flags = body.getCollisionFlags();
    if (b.kinematic)
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c && c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (!b.gravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.depth = Depth(t);
    b.version = t.version();
    b.stepPose = b.target = pose;
    if (c) {
        c->version = b.version;
        c->stepPose = c->target = pose;
    }

    // A kinematic body that touches nothing stays out of the world (the bones of a living figure).
    if (!b.kinematic || c) {
        const int group = c ? Group(c->layer) : 0;
        const int mask = c ? Mask(c->layer) : 0;
        dynamics.addRigidBody(&body, group, mask);
        if (!b.gravity) body.setGravity(btVector3(0, 0, 0));
        if (b.kinematic) {
            body.setActivationState(DISABLE_DEACTIVATION);
        } else {
            body.setLinearVelocity(lin);
            body.setAngularVelocity(ang);
            body.activate(true);
        }
        b.inWorld = true;
        if (c) c->inWorld = true;
        if (!b.kinematic) {
            dynamicBodies.push_back(&b);
            dynamicUnsorted = true;
        }
    }
    for (JointProxy* j : b.joints) DirtyJoint(*j);
}

// Only joints whose bodies changed (or that are new) are looked at; they are listed on the bodies they name,
// so that the next change to either finds them.
void PhysicsSystem::Impl::SyncJoints() {
    // Borrows the room kept from the last pass, so that joints dirtied meanwhile land in a list with room.
    std::vector<JointProxy*> list;
    list.swap(spareJoints);
    list.swap(dirtyJoints);
    for (JointProxy* jp : list) {
        JointProxy& j = *jp;
        j.dirty = false;
        Joint& joint = *j.joint;
        BodyProxy* a = nullptr;
        Rigidbody* ownRb = joint.gameObject().GetComponent<Rigidbody>();
        if (ownRb) a = ownRb->proxy_;
        BodyProxy* b = nullptr;
        bool waiting = !a;
        bool want = a && a->inWorld;
        if (joint.connectedBody.id().generation != 0) {
            Rigidbody* other = joint.connectedBody.get();
            b = other ? other->proxy_ : nullptr;
            waiting = waiting || (other && !b);
            want = want && b && b->inWorld && b != a;
        }
        want = want && (!a->kinematic || (b && !b->kinematic));

        BodyProxy* otherListed = b != a ? b : nullptr;
        if (j.own != a) {
            if (j.own) std::erase(j.own->joints, &j);
            if (a) a->joints.push_back(&j);
            j.own = a;
        }
        if (j.other != otherListed) {
            if (j.other) std::erase(j.other->joints, &j);
            if (otherListed) otherListed->joints.push_back(&j);
            j.other = otherListed;
        }
        if (waiting != j.unresolved) {
            j.unresolved = waiting;
            if (waiting)
                unresolvedJoints.push_back(&j);
            else
                std::erase(unresolvedJoints, &j);
        }

        if (j.constraint && (!want || j.a != a || j.b != b)) ReleaseJoint(j);
        if (want && !j.constraint) {
            j.a = a;
            j.b = b;
            HoldJoint(j);
        }
    }
    list.clear();
    spareJoints.swap(list);
}

void PhysicsSystem::Impl::HoldJoint(JointProxy& j) {
    Joint& joint = *j.joint;
    btRigidBody& ra = *j.a->body;
    const Transform& ta = j.a->rb->transform();
    const Vec3 axisLocal = [&] {
        if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) return cj->axis;
        if (auto* hj = dynamic_cast<HingeJoint*>(&joint)) return hj->axis;
        return Vec3(0, 1, 0);
    }();
    btVector3 axis = ToBt(axisLocal);
    if (axis.length2() < 1e-8f) axis = btVector3(0, 1, 0);
    axis.normalize();
    // Cone-twist twists about the frame's x; a hinge turns about its z.
    const bool hinge = dynamic_cast<HingeJoint*>(&joint) != nullptr;
    btVector3 frameAxis = hinge ? btVector3(0, 0, 1) : btVector3(1, 0, 0);
    const btQuaternion q = shortestArcQuatNormalize2(frameAxis, axis);
    const btTransform world = PoseOf(ta) * btTransform(q, ToBt(joint.anchor * ta.lossyScale()));
    const btTransform frameA = ra.getWorldTransform().inverse() * world;
    // Without a connected body the joint holds to the fixed world at its current place.
    btRigidBody& rb = j.b ? *j.b->body : btTypedConstraint::getFixedBody();
    const btTransform frameB = rb.getWorldTransform().inverse() * world;

    if (auto* hj = dynamic_cast<HingeJoint*>(&joint)) {
        auto c = std::make_unique<btHingeConstraint>(ra, rb, frameA, frameB);
        const float lo = std::clamp(hj->minAngle, -180.0f, 180.0f) * kDeg2Rad;
        const float hi = std::clamp(hj->maxAngle, -180.0f, 180.0f) * kDeg2Rad;
        c->setLimit(std::min(lo, hi), std::max(lo, hi));
        j.constraint = std::move(c);
    } else {
        auto* cj = dynamic_cast<CharacterJoint*>(&joint);
        const float swing = std::clamp(cj ? cj->swingLimit : 45.0f, 0.5f, 175.0f) * kDeg2Rad;
        const float twist = std::clamp(cj ? cj->twistLimit : 20.0f, 0.5f, 180.0f) * kDeg2Rad;
        auto c = std::make_unique<btConeTwistConstraint>(ra, rb, frameA, frameB);
        c->setLimit(swing, swing, twist);
        j.constraint = std::move(c);
    }
    dynamics.addConstraint(j.constraint.get(), true);
    j.held = heldJoints.size();
    heldJoints.push_back(&j);
}

void PhysicsSystem::Impl::ReleaseJoint(JointProxy& j) {
    if (!j.constraint) return;
    dynamics.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
    SwapRemove(heldJoints, j.held, &JointProxy::held);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The step

void PhysicsSystem::Step(float dt) {
    Impl& m = *impl_;
    if (m.shutDown) return;
    m.accumulator += std::max(dt, 0.0f);
    int n = 0;
    // The tolerance keeps a frame of exactly kFixedStep from missing its step to rounding.
    while (m.accumulator >= kFixedStep - 1e-6 && n < kMaxStepsPerFrame) {
        m.accumulator -= kFixedStep;
        ++n;
    }
    if (m.accumulator >= kFixedStep) m.accumulator = 0;  // beyond the cap: dropped
    m.accumulator = std::max(m.accumulator, 0.0);
    if (n == 0) return;

    // 1. Scene → physics world: new and changed colliders, bodies, joints; poses to reach.
    m.Sync();
    // 2. Fixed steps, each followed by its contact comparison.
    for (int k = 1; k <= n; ++k) m.SubStep(k, n);
    for (ColliderProxy* c : m.movingColliders) {
        c->moving = false;
        c->own->forceActivationState(ISLAND_SLEEPING);
    }
    for (BodyProxy* b : m.movingBodies) b->moving = false;
    m.movingColliders.clear();
    m.movingBodies.clear();
    // 3. Dynamic bodies → transforms.
    m.WriteBack();
    // 4. Begin-of-contact callbacks.
    m.Deliver();
}

void PhysicsSystem::Impl::SubStep(int k, int n) {
    const float t = float(k) / float(n);
    ++steps;
    // Followers move a fraction of the frame's way each step, so that kinematic pushes stay smooth.
    moves.clear();
    const float inv = 1.0f / PhysicsSystem::kFixedStep;
    // With one step a frame the sync has put every follower at its target already. The centre's poses at
    // either end are only needed for a sweep; where the centre is decides whether one is.
    for (ColliderProxy* c : movingColliders) {
        const btTransform from = k == 1 ? c->stepPose : Lerp(c->stepPose, c->target, float(k - 1) / float(n));
        const btTransform to = k == n ? c->target : Lerp(c->stepPose, c->target, t);
        if (n > 1) c->own->setWorldTransform(to * c->centre);
        c->moveVelocity = (to.getOrigin() - from.getOrigin()) * inv;
        c->moveStamp = steps;
        AddMove(*c, from, to, c->centre);
        if (k == n) c->stepPose = c->target;
    }
    for (BodyProxy* b : movingBodies) {
        const btTransform from = k == 1 ? b->stepPose : Lerp(b->stepPose, b->target, float(k - 1) / float(n));
        const btTransform to = k == n ? b->target : Lerp(b->stepPose, b->target, t);
        const btTransform offset = b->Offset();
        if (n > 1) b->body->setWorldTransform(to * offset);
        if (b->primary) {
            b->primary->moveVelocity = (to.getOrigin() - from.getOrigin()) * inv;
            b->primary->moveStamp = steps;
            AddMove(*b->primary, from, to, offset);
        }
        if (k == n) b->stepPose = b->target;
    }
    for (BodyProxy* b : dynamicBodies) {
        b->preVelocity = b->body->getLinearVelocity();
        b->prePose = b->body->getWorldTransform();
    }

    const auto libraryStart = std::chrono::steady_clock::now();
    dynamics.stepSimulation(PhysicsSystem::kFixedStep, 0, PhysicsSystem::kFixedStep);
    libraryMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - libraryStart).count();

    // Contacts found by Bullet in this step, then the crossings that a step's jump would skip.
    Collect();
    for (const Move& mv : moves) Sweep(*mv.sweep, mv.from * mv.centre, mv.to * mv.centre);
    for (BodyProxy* b : dynamicBodies)
        if (b->primary && b->body->isActive()) {
            const btTransform& to = b->body->getWorldTransform();
            if ((to.getOrigin() - b->prePose.getOrigin()).length() > b->primary->thickness)
                Sweep(*b->primary, b->prePose, to);
        }

    // Begins: touching now, not in the step before.
    std::sort(current.begin(), current.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
    currentKeys.clear();
    for (std::size_t i = 0; i < current.size(); ++i) {
        const Touch& tc = current[i];
        if (i > 0 && current[i - 1].key == tc.key) continue;
        currentKeys.push_back(tc.key);
        if (std::binary_search(touching.begin(), touching.end(), tc.key)) continue;
        const bool trigger = tc.a->trigger || tc.b->trigger;
        events.push_back({tc.a->collider, tc.b->collider, trigger, ToVec(tc.point), ToVec(VelocityOf(*tc.a)),
                          ToVec(VelocityOf(*tc.b))});
    }
    touching.swap(currentKeys);
    current.clear();
}

void PhysicsSystem::Impl::WriteBack() {
    // Parents first: a child's world pose is set against its parent's new one.
    for (BodyProxy* b : dynamicBodies) {
        const btTransform pose = b->body->getWorldTransform() * b->Offset().inverse();
        b->rb->transform().SetPositionAndRotation(ToVec(pose.getOrigin()), ToQuat(pose.getRotation()));
        b->stepPose = pose;
    }
    for (BodyProxy* b : dynamicBodies) {
        b->version = b->rb->transform().version();
        if (b->primary) b->primary->version = b->version;
    }
}

void PhysicsSystem::Impl::Deliver() {
    if (events.empty()) return;
    // Borrows the room kept from the last delivery; callbacks may queue events of their own meanwhile.
    std::vector<Event> list;
    list.swap(spareEvents);
    list.swap(events);
    // A collider disabled, or an object destroyed, by an earlier callback of this list is skipped.
    auto live = [](Collider* c) {
        if (!c || !c->proxy_ || !c->isActiveAndEnabled()) return false;
        for (const Transform* t = &c->transform(); t; t = t->parent())
            if (t->gameObject().destroyRequested()) return false;
        return true;
    };
    for (const Event& e : list) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!live(a) || !live(b)) continue;
        // The second receiver still hears of a contact that began even if the first one closed its own
        // collider in its handler (a gate that closes when entered).
        if (e.trigger) {
            world.SendTriggerEnter(a->gameObject(), *b);
            if (!live(e.b.get()) || !e.a) continue;
            world.SendTriggerEnter(b->gameObject(), *a);
        } else {
            Collision toA{b, &b->gameObject(), b->attachedRigidbody(), e.point, e.velocityB - e.velocityA};
            world.SendCollisionEnter(a->gameObject(), toA);
            if (!live(e.b.get()) || !e.a) continue;
            Collision toB{a, &a->gameObject(), a->attachedRigidbody(), e.point, e.velocityA - e.velocityB};
            world.SendCollisionEnter(b->gameObject(), toB);
        }
    }
    list.clear();
    spareEvents.swap(list);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Contacts

btVector3 PhysicsSystem::Impl::VelocityOf(const ColliderProxy& c) const {
    if (c.body && c.body->dynamic()) return c.body->preVelocity;
    if (c.moveStamp == steps) return c.moveVelocity;
    return {0, 0, 0};
}

void PhysicsSystem::Impl::Collect() {
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
        const int points = mf->getNumContacts();
        if (points == 0) continue;
        ColliderProxy* a = ProxyOf(mf->getBody0());
        ColliderProxy* b = ProxyOf(mf->getBody1());
        if (!a || !b || a == b || SameFigure(*a, *b)) continue;
        float nearest = BT_LARGE_FLOAT;
        btVector3 sum(0, 0, 0);
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = mf->getContactPoint(p);
            nearest = std::min(nearest, pt.getDistance());
            sum += pt.getPositionWorldOnB();
        }
        const std::uint64_t key = PairKey(*a, *b);
        const bool trigger = a->trigger || b->trigger;
        const bool was = std::binary_search(touching.begin(), touching.end(), key);
        if (!was && nearest >= (trigger ? kTriggerBeginDistance : kSolidBeginDistance)) continue;
        current.push_back({key, a, b, sum / btScalar(points)});
    }
}

namespace {

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(ColliderProxy& mover, std::vector<std::pair<ColliderProxy*, btVector3>>& found)
        : self(&mover), hits(found) {
        hits.clear();
    }
    ColliderProxy* self;
    std::vector<std::pair<ColliderProxy*, btVector3>>& hits;  // the system's, kept between sweeps

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        ColliderProxy* other = ProxyOf(proxy);
        if (!other || other == self || SameFigure(*self, *other)) return false;
        if (!self->trigger && !other->trigger) return false;
        return LayersAllow(self->object()->getBroadphaseHandle(), proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits.emplace_back(ProxyOf(r.m_hitCollisionObject), r.m_hitPointLocal);
        return m_closestHitFraction;  // keep 1: every object crossed is reported, not only the first
    }
};

}  // namespace

void PhysicsSystem::Impl::Sweep(ColliderProxy& mover, const btTransform& from, const btTransform& to) {
    if (!mover.inWorld || !mover.object() || !mover.object()->getBroadphaseHandle()) return;
    SweepCallback cb(mover, sweepHits);
    btTransform a = from, b = to;
    if (a.getOrigin() == b.getOrigin()) return;
    // A cast needs a pure translation here; the end rotation is good enough for a crossing test.
    a.setRotation(b.getRotation());
    dynamics.convexSweepTest(mover.shape.get(), a, b, cb, 0);
    for (auto& [other, point] : cb.hits)
        if (other) current.push_back({PairKey(mover, *other), &mover, other, point});
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Queries

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    std::uint32_t layers = 0;
    bool triggers = true;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderProxy* c = ProxyOf(proxy);
        if (!c) return false;
        if (!((std::uint32_t(proxy->m_collisionFilterGroup) & layers) != 0)) return false;
        return triggers || !c->trigger;
    }
};

}  // namespace

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                            bool hitTriggers) {
    Impl& m = *impl_;
    if (m.shutDown) return false;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return false;
    const float distance = std::min(maxDistance, Physics::kMaxRayDistance);
    SyncTransforms();
    const Vec3 dir = direction / len;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
    RayCallback cb(from, to);
    cb.layers = mask.value;
    cb.triggers = hitTriggers;
    m.dynamics.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const ColliderProxy* c = ProxyOf(cb.m_collisionObject);
    if (!c) return false;
    hit.collider = c->collider;
    hit.point = ToVec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToVec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * distance;
    return true;
}

}  // namespace engine
