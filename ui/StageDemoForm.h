#pragma once
// StageDemoForm: holds a progress bar, reached only through hooks that nothing in the game invokes; it
// has no effect at run time.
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

  protected:
    void InitInternal();
    void ShowInternal();
};

}  // namespace skycrowd
