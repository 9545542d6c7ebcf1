#pragma once
// TapController: hold-to-rise. While it has control, the mover's steady vertical velocity is +MaxYSpeed
// while the primary pointer is held and -MaxYSpeed otherwise. Nothing in the game grants it control.
#include "crowd/Controller.h"
#include "engine/content/ComponentRegistry.h"

namespace skycrowd {

class TapController : public Controller {
  public:
    ENGINE_COMPONENT(TapController)

    /// Scene: vertical speed, units/s.
    float MaxYSpeed = 1.0f;

    void Reflect(engine::Fields& fields) override;
    void Update() override;
};

}  // namespace skycrowd
