#pragma once
// Trigger: a plain volume of the track (take-off, lose control, landing) whose kind is scene data.
#include "crowd/ITrigger.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class Trigger : public engine::Component, public ITrigger {
  public:
    ENGINE_COMPONENT(Trigger)

    /// Scene: the kind of this volume.
    ::skycrowd::TriggerType triggerType = ::skycrowd::TriggerType::StartFly;

    ::skycrowd::TriggerType TriggerType() const override { return triggerType; }
    void Reflect(engine::Fields& f) override;
};

}  // namespace skycrowd
