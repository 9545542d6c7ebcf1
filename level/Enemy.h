#pragma once
// Enemy: a figure of an enemy group. Hidden from creation until its group chooses it (Init); flies at the
// crowd once the fight starts (StartFly); a contact with a living unit kills both; dies as a ragdoll that
// turns grey and shrinks away, then destroys its own object.
//   Hidden → Waiting (Init) → Chasing (StartFly) → Dead (Die; the object goes when the shrink ends)
#include "crowd/IDieble.h"
#include "crowd/IFlyable.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class NavAgent;
class Trail;
class Renderer;
}  // namespace engine

namespace skycrowd {

class Glider;
class Ragdoll;
class Aligner;

class Enemy : public engine::Component, public IDieble, public IFlyable {
  public:
    ENGINE_COMPONENT(Enemy)

    /// Scene: the enemy's glider.
    engine::Ref<Glider> plane;
    /// Scene: its animations; when empty, the Animator on the enemy's own object.
    engine::Ref<engine::Animator> animator;
    /// Scene: the ragdoll's velocity at death, units/s; x is replaced by a random value at each death.
    engine::Vec3 dyingVelocity{0.0f, 0.0f, -1.0f};
    /// Scene: bound of that random sideways velocity, units/s, >= 0.
    float dyingXVelocity = 3.0f;
    engine::Ref<Ragdoll> ragdoll;
    engine::Ref<engine::NavAgent> agent;
    engine::Ref<engine::Trail> trail;
    /// Scene, or the first Aligner under the enemy, looked up on Init.
    engine::Ref<Aligner> aligner;
    /// Scene: the body, grey at death.
    engine::Ref<engine::Renderer> mesh;
    /// Scene: seconds of the shrink after death, and of the delay before it.
    float scaleLengh = 0.3f;
    float scaleDelay = 0.3f;

    bool IsAlive() const { return isAlive; }
    engine::NavAgent* Agent() const;
    /// The glider's scene object, or null.
    engine::GameObject* Plane() const override;

    /// Shows the enemy (called by SmartEnemyGroup for each chosen enemy) and enables its aligner.
    void Init();
    /// Enables the agent and unfolds the glider.
    void StartFly() override;
    /// Folds the glider and stops the trail.
    void EndFly() override;
    /// Once: ragdoll, grey, shrink, then the object is destroyed.
    void Die() override;

    void Reflect(engine::Fields& f) override;
    /// Sets the "Fly" trigger and hides the enemy's object.
    void Awake() override;
    /// A living unit that touches a living enemy: the unit dies, then the enemy.
    void OnCollisionEnter(engine::Collision& collision) override;

  private:
    bool isAlive = true;
};

}  // namespace skycrowd
