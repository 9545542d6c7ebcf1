#pragma once
// ITrigger: sits on the same scene object as the volume (collider) that units touch. Units look it up on
// the entered collider's own object, the crowd root on that object or its ancestors.
#include "crowd/TriggerType.h"

namespace skycrowd {

class ITrigger {
  public:
    virtual ~ITrigger() = default;
    /// The member function shares the enum's name, hence the qualified return type.
    virtual ::skycrowd::TriggerType TriggerType() const = 0;
};

}  // namespace skycrowd
