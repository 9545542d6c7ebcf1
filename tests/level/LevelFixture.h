#pragma once
// The headless game with a loaded (empty) level scene, and builders of the level objects the tests need:
// a crowd of bare units, gates with every part, enemy groups, a boss. Objects go into the level scene.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/World.h"
#include "tests/support/GameFixture.h"

namespace engine {
class Collider;
class NavObstacle;
class ParticleEffect;
class Renderer;
class Text;
}  // namespace engine

namespace skycrowd {
class CrowdHart;
class Stickman;
class MultiplierGate;
class GateMover;
}  // namespace skycrowd

namespace skycrowd::test {

class LevelFixture : public GameFixture {
  public:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override;

    /// Boots and steps until the first level is being played.
    void StartLevel();
    engine::Scene& LevelScene() const;
    engine::GameObject* Make(const std::string& name, engine::Vec3 position = engine::Vec3(0.0f),
                             engine::Transform* parent = nullptr);

    /// A crowd root with `count` units standing at the given z positions (x spread), listed in order.
    CrowdHart* MakeCrowd(const std::vector<float>& unitZ);
    /// A unit with a capsule collider, outside any crowd.
    Stickman* MakeUnit(const std::string& name, engine::Vec3 position);

    struct Gate {
        MultiplierGate* gate = nullptr;
        engine::Collider* volume = nullptr;
        engine::Text* label = nullptr;
        engine::ParticleEffect* idle = nullptr;
        engine::ParticleEffect* collect = nullptr;
        engine::NavObstacle* block = nullptr;
        std::vector<engine::NavObstacle*> obstacles;
        GateMover* mover = nullptr;
        engine::Renderer* renderer = nullptr;
    };
    /// A gate with every part; its Start (the label) runs at the next step.
    Gate MakeGate(engine::Vec3 position, int multiplier, bool withCollectParticle = true);

    /// Seconds of game time since boot.
    double Now() const { return world->time(); }
};

}  // namespace skycrowd::test
