#pragma once
// StartForm: a level panel with a label, kept as scene data; it has no behaviour of its own.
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
    /// Seconds the panel would stay up; scene data only.
    float textShowTime = 0.0f;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
