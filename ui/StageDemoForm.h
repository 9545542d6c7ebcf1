#pragma once
// StageDemoForm: holds a progress bar for the scenes that carry it; it has no behaviour of its own.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class ProgressBar;

class StageDemoForm : public engine::Component {
  public:
    ENGINE_COMPONENT(StageDemoForm)

    engine::Ref<::skycrowd::ProgressBar> ProgressBar;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
