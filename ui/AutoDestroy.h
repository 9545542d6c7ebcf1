#pragma once
// AutoDestroy: destroys its own object `sec` seconds after it is enabled (each enabling schedules once).
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class AutoDestroy : public engine::Component {
  public:
    ENGINE_COMPONENT(AutoDestroy)

    /// Seconds of life after being enabled; 0 or less: gone at the end of that frame.
    float sec = 1.0f;

    void Reflect(engine::Fields& fields) override;
    void OnEnable() override;
};

}  // namespace skycrowd
