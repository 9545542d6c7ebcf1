/*
 * Registers the surface, agent and obstacle components with the shared ComponentRegistry under the
 * names given here.
 */
#include "engine/content/ComponentRegistry.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSystem.h"

namespace engine {

void RegisterNavComponents() {
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Register<NavSurface>("NavSurface");
    registry.Register<NavAgent>("NavAgent");
    registry.Register<NavObstacle>("NavObstacle");
}

}  // namespace engine
