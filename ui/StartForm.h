#pragma once
// StartForm: a level panel with a label, reached only through hooks that nothing in the game invokes;
// it has no effect at run time.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace skycrowd {

class StartForm : public engine::Component {
  public:
    ENGINE_COMPONENT(StartForm)

    engine::Ref<engine::GameObject> levelPanel;
    engine::Ref<engine::Text> levelText;
    /// Seconds the panel stays up when shown.
    float textShowTime = 0.0f;

    void Reflect(engine::Fields& fields) override;

  protected:
    void InitInternal();
    /// Shows the level panel for textShowTime seconds.
    void ShowInternal();
};

}  // namespace skycrowd
