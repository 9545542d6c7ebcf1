/*
 * Answers the static pointer queries from the current world's PointerSystem, looked up on each
 * call, so nothing is cached across a change of world. Without a world or that system, buttons
 * read false and the position is (0, 0).
 */
#include "engine/input/Pointer.h"

#include "engine/input/PointerSystem.h"

namespace engine {
namespace {

const PointerSystem* CurrentSystem() {
    World* world = World::Current();
    return world ? world->GetSystem<PointerSystem>() : nullptr;
}

}  // namespace

bool Pointer::GetDown() {
    const PointerSystem* s = CurrentSystem();
    return s && s->down();
}

bool Pointer::Held() {
    const PointerSystem* s = CurrentSystem();
    return s && s->held();
}

bool Pointer::GetUp() {
    const PointerSystem* s = CurrentSystem();
    return s && s->up();
}

Vec2 Pointer::position() {
    const PointerSystem* s = CurrentSystem();
    return s ? s->position() : Vec2(0.0f);
}

}  // namespace engine
