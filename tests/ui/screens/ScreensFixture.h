#pragma once
// The headless game with the screen components registered, and small builders for the objects the screen
// tests put into the persistent scene (before the first step, so that they start with GameC) or into the
// loaded level scene.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/World.h"
#include "save/SaveLoadData.h"
#include "tests/support/GameFixture.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace skycrowd::test {

class ScreensFixture : public GameFixture {
  public:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override;

    engine::Scene& Persistent() const { return *world->scenes().GetSceneAt(0); }
    /// The loaded level scene (position 1).
    engine::Scene& Level() const { return *world->scenes().GetSceneAt(1); }
    SaveLoadData& Data() const;

    /// A root object in `scene` (the persistent scene when null), or a child of `parent`.
    engine::GameObject* Make(const std::string& name, engine::Scene* scene = nullptr,
                             engine::Transform* parent = nullptr);
    engine::Image* MakeImage(const std::string& name, engine::Transform& parent,
                             engine::Color color = {1, 1, 1, 1});
    engine::Text* MakeText(const std::string& name, engine::Transform& parent);
    /// A button whose click calls `method` on `target` through a scene binding.
    engine::Button* MakeButton(const std::string& name, engine::Transform& parent, engine::Component* target,
                               const std::string& method);

    /// Boots and steps until the first level is being played.
    void StartLevel();
    void StepSeconds(float seconds, float dt = kDt);
};

}  // namespace skycrowd::test
