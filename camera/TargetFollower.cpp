/*
 * Follows a target that can be assigned in the scene or replaced by an event, easing towards it in
 * Update. Start subscribes to the event and OnDestroy unsubscribes.
 */
#include "camera/TargetFollower.h"

#include "engine/content/Fields.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"

namespace skycrowd {

void TargetFollower::Reflect(engine::Fields& f) {
    f.Field("target", target);
    f.Field("Sensetivity", Sensetivity);
}

void TargetFollower::Start() {
    EventManager::OnFirstPlanerChanged.Add(this, &TargetFollower::FirstPlanerChanged);
}

void TargetFollower::Update() {
    const engine::GameObject* followed = target.get();
    if (!followed) return;
    const engine::Vec3 p = transform().position();
    // A 0.02 s frame at 5 gives 0.1, so a gap of 10 shrinks to 9. The clamp makes a long frame
    // land on the target instead of overshooting it.
    const float k = engine::Clamp01(world().deltaTime() * Sensetivity);
    transform().SetPosition(p + (followed->transform().position() - p) * k);
}

void TargetFollower::FirstPlanerChanged(engine::GameObject* newPlaner) {
    // A null pointer empties the target, and Update then leaves the object in place.
    target = newPlaner;
}

void TargetFollower::OnDestroy() {
    EventManager::OnFirstPlanerChanged.Remove(this, &TargetFollower::FirstPlanerChanged);
}

}  // namespace skycrowd
