#include "engine/nav/NavObstacle.h"

#include "engine/content/Fields.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Obstacles are often first carved in flight (a gate that closes): room for the usual one or two surfaces
// is made with the object, not in that frame.
NavObstacle::NavObstacle() { carvings_.reserve(2); }
NavObstacle::~NavObstacle() = default;

void NavObstacle::Reflect(Fields& f) {
    f.Enum("shape", shape, {{"Box", Shape::Box}, {"Cylinder", Shape::Cylinder}});
    f.Field("center", center);
    f.Field("size", size);
    f.Field("radius", radius);
    f.Field("height", height);
}

void NavObstacle::OnEnable() { NavSystem::Of(world()).AddObstacle(*this); }

void NavObstacle::OnDisable() {
    // A missing system or an unregistered obstacle makes this a no-op.
    if (NavSystem* system = world().GetSystem<NavSystem>(); system && registered_) system->RemoveObstacle(*this);
}

}  // namespace engine
