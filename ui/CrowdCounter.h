#pragma once
// CrowdCounter: a label over the crowd showing its unit count, from the flight to the end of the fight.
//
// hidden and parked 100 units above the crowd (alpha 0, gameEnded) from its first frame → fading in and
// following the front-most unit from each EventManager::OnFlyStarted → from the first
// EventManager::OnFirstPlanerEndedFly on, still shown, over the unit nearest the main camera over which the
// whole label fits the picture (in the arena the front-most unit stands behind the boss, and the fight is
// what the count is for), kept while it fits. Moves in LateUpdate, local position towards world positions:
// the label's object should have no transformed parent.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class GameObject;
class Text;
}  // namespace engine

namespace skycrowd {

class CrowdHart;

class CrowdCounter : public engine::Component {
  public:
    ENGINE_COMPONENT(CrowdCounter)

    /// Scene: follow rate (per second) and the inverse of the fade time; > 0.
    float sensetivity = 5.0f;
    /// What the label follows; replaced every frame by the front-most unit while the crowd has units.
    engine::Ref<engine::GameObject> target;
    /// Scene: shows the count; its alpha fades.
    engine::Ref<engine::Text> counterText;
    /// True while the label is not following (before the flight, and after the first landing).
    bool gameEnded = true;

    /// The label shows NewCount.
    void ChangeCount(int NewCount);
    /// Fades the label in over 1/sensetivity s and starts following.
    void GameStarted();
    /// Stops following, fades the label out over 1/sensetivity s, and stops listening to landings.
    void Hide();
    /// On the first landing: the label stays and follows a unit in the main camera's picture from now on;
    /// stops listening to landings.
    void Landed();
    bool landed() const { return landed_; }

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    /// The share of the picture's height under the screen's top row of controls.
    static constexpr float kBelowTheControls = 0.8f;

    void FadeTo(float alpha);
    /// Whether the label, moved over `unit`, lies whole inside the camera's picture below the controls.
    bool LabelFitsOver(const engine::GameObject& unit, const engine::Camera& camera) const;
    /// The unit the label follows in the arena.
    engine::GameObject* ArenaUnit(CrowdHart& crowd, const engine::Camera& camera) const;

    engine::Ref<CrowdHart> crowd_;  // whose count is shown
    bool landed_ = false;
};

}  // namespace skycrowd
