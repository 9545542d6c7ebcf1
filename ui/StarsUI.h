#pragma once
// StarsUI: a row of star slots; the first `count` show an earned star, the rest an empty slot.
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
}

namespace skycrowd {

class StarsUI : public engine::Component {
  public:
    ENGINE_COMPONENT(StarsUI)

    /// Scene: the slots, in order.
    std::vector<engine::Ref<engine::Image>> stars;
    /// Scene: sprite names of an earned star and of an empty slot.
    std::string starIcon;
    std::string starBackgroundIcon;

    /// Slot i shows starIcon when i < count, else starBackgroundIcon (any count, negative included).
    void SetCount(int count);

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
