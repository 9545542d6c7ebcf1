#pragma once
// EnemyCounter: a label over an enemy group showing how many enemies it holds. At every
// EventManager::OnFlyStarted it counts the group, sits 5 units above the highest enemy and waits for the
// group's fight, when it rises to height 80 in 1 s. The count is fixed when the flight starts.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace skycrowd {

class EnemyGroup;

class EnemyCounter : public engine::Component {
  public:
    ENGINE_COMPONENT(EnemyCounter)

    /// Scene: the label's object, placed and moved by the counter.
    engine::Ref<engine::GameObject> counter;
    /// Scene: shows the enemy count.
    engine::Ref<engine::Text> text;
    /// Scene: the group counted.
    engine::Ref<EnemyGroup> group;

    /// Counts and places the label (hides it for an empty group); each run adds one more fight listener.
    void Init();
    /// Tweens the label's world y to 80 over 1 s (in-out sine).
    void FightStarted();

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void OnDestroy() override;

  private:
    int fightSubscriptions_ = 0;  // handlers added to the group's OnFightStarted
};

}  // namespace skycrowd
