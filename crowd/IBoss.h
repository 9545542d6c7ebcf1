#pragma once
// IBoss: the boss of the loaded level as the units that land, run to it and face it see it.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class IBoss : public engine::Component {
  public:
    /// The last boss created that is still there; null otherwise.
    static IBoss* Current() { return Slot().get(); }
    static void SetCurrent(IBoss* boss) { Slot() = boss; }

    /// A point of the ring on which landed units attack (world).
    virtual engine::Vec3 GetFightPoint() = 0;

  private:
    static engine::Ref<IBoss>& Slot() {
        static engine::Ref<IBoss> current;
        return current;
    }
};

}  // namespace skycrowd
