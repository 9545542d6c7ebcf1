/*
 * Enters the figures' parts and the formation generators in the component registry, then publishes
 * some of their methods under a type name and a method name. The strings are separate from the C++
 * identifiers, so renaming a class or method leaves the published name as it was.
 */
#include "crowd/RegisterCrowdParts.h"

#include "crowd/Aligner.h"
#include "crowd/Glider.h"
#include "crowd/Ragdoll.h"
#include "crowd/SexanglePositionCreator.h"
#include "crowd/TriangleGridCreator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"

namespace skycrowd {

void RegisterCrowdPartsComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<Aligner>("Aligner");
    r.Register<Ragdoll>("Ragdoll");
    r.Register<Glider>("Glider");
    r.Register<SexanglePositionCreator>("SexanglePositionCreator");
    r.Register<TriangleGridCreator>("TriangleGridCreator");

    // The editor commands, callable from scene bindings.
    engine::Methods::Register<Ragdoll>("Ragdoll", "Init", &Ragdoll::Init);
    engine::Methods::Register<Glider>("Glider", "StartFly", &Glider::StartFly);
    engine::Methods::Register<Glider>("Glider", "EndFly", &Glider::EndFly);
    engine::Methods::Register<Glider>("Glider", "ScaleToZero", &Glider::ScaleToZero);
    // Start runs the same method, so a call by name just rebuilds the list from the current
    // radius.
    engine::Methods::Register<SexanglePositionCreator>("SexanglePositionCreator", "GeneratePoints",
                                                       &SexanglePositionCreator::GeneratePoints);
    engine::Methods::Register<TriangleGridCreator>("TriangleGridCreator", "CreateGrid",
                                                   &TriangleGridCreator::CreateGrid);
}

}  // namespace skycrowd
