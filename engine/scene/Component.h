#pragma once
// Component: the unit of behaviour on a scene object.
//
// Lifecycle, all called by the world:
//   Awake      once, inside the call that creates the component (scene load, copy, AddComponent), or on
//              the first activation when its object starts inactive; all components of a load or copy
//              are built before any of them wakes
//   OnEnable   after Awake and whenever it becomes enabled on an active object
//   Start      once, in the Start phase of the first frame in which it is enabled on an active object
//   Update     every frame while enabled on an active object (ordered by ExecutionOrder, then creation)
//   LateUpdate after the frame's updates, routines, tweens and navigation
//   OnTriggerEnter / OnCollisionEnter   once per contact that begins (while enabled on an active object)
//   OnDisable  when it stops being enabled on an active object, and before OnDestroy
//   OnDestroy  at the end of the frame in which it (or its object) was destroyed; remove subscriptions here
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Fields;
class Collider;
struct Collision;
class ValidationReport;

class Component : public Object {
  public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    // Kept beside the object pointer: both are read on every hot path.
    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Registered type name used in scene files.
    virtual const char* TypeName() const = 0;
    /// Lower runs earlier in every phase; the default is 0.
    virtual int ExecutionOrder() const { return 0; }
    /// Whether Update / LateUpdate do anything (ENGINE_COMPONENT answers for each type); components that
    /// say no are left out of those phases.
    virtual bool OverridesUpdate() const { return true; }
    virtual bool OverridesLateUpdate() const { return true; }
    /// True when LateUpdate only feeds the picture: a world nobody draws (World::drawn) skips it.
    virtual bool LateUpdateOnlyDrawn() const { return false; }
    /// The scene-editable fields, named once for loading, copying, validation and the inspector.
    virtual void Reflect(Fields& fields) {}
    /// Configuration faults in the scene values (`skycrowd --validate`): called on a loaded file in which
    /// nothing has woken; reports what would break play. See engine/scene/ValidationReport.h.
    virtual void Validate(ValidationReport& report) const {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnCollisionEnter(Collision& collision) {}
    virtual void OnDisable() {}
    /// Its object's layer changed.
    virtual void OnLayerChanged() {}
    virtual void OnDestroy() {}

    /// Runs the routine's first step at once; refused (empty handle, error in the log) when the object is
    /// inactive. The routine ends when it returns, is stopped, or the component dies or is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    bool destroyRequested() const { return destroyRequested_; }
    /// OnEnable delivered and not yet matched by OnDisable.
    bool enabledNotified() const { return enabledNotified_; }
    std::uint64_t sequence() const { return sequence_; }

  protected:
    /// While idle the Update phase passes this component by without reading it, as if its Update did
    /// nothing; for components that do nothing most of the time (an effect that is not playing).
    void SetUpdateIdle(bool idle);

  private:
    friend class GameObject;
    friend class World;

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;
    World* world_ = nullptr;
    std::uint64_t sequence_ = 0;
    int updateOrder_ = 0;  // ExecutionOrder() when it joined the update list
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool inUpdateList_ = false;
    bool updateIdle_ = false;
    bool enabledNotified_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroyRequested_ = false;
};

}  // namespace engine
