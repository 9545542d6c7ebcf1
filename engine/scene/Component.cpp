/*
 * Keeps a component's own flags and passes changes and routine calls on to the world; until
 * GameObject::AddComponent has set the object and world pointers, the setters change only the
 * flag.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyRequested_;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_) world().OnEnabledChanged(this);
}

void Component::SetUpdateIdle(bool idle) {
    if (updateIdle_ == idle) return;
    updateIdle_ = idle;
    if (inUpdateList_) world_->SetUpdateIdle(*this, idle);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // enabled_ is not tested, so a disabled component on an active object can still start
    // routines. The object pointer comes first because the other tests and world() need an
    // attached component.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyRequested_) {
        Log::Error(std::string("cannot start a routine on ") + TypeName() + " of '" +
                   (gameObject_ ? gameObject_->name() : std::string("?")) + "': its object is inactive");
        return {};
    }
    return world().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (gameObject_) world().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (gameObject_) world().routines().StopAll(this);
}

}  // namespace engine
