#pragma once
// Controller: the base of the steering schemes beside the crowd's Mover. Control starts withdrawn.
#include "crowd/IController.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class Mover;

class Controller : public engine::Component, public IController {
  public:
    /// Scene: the mover steered; when empty, the Mover on this object, taken on creation.
    engine::Ref<Mover> CustomMover;

    bool CanControl() const override { return canControl; }
    void CanControl(bool value) override { canControl = value; }

    void Reflect(engine::Fields& fields) override;
    void Awake() override;

  protected:
    bool canControl = false;
};

}  // namespace skycrowd
