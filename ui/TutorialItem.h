#pragma once
// TutorialItem: one item of the generic tutorial frame. Its base Play activates its object. Concrete, so
// that a scene can hold one as it is.
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class TutorialItem : public engine::Component {
  public:
    ENGINE_COMPONENT(TutorialItem)

    /// Activates the item's object.
    virtual void Play();
};

}  // namespace skycrowd
