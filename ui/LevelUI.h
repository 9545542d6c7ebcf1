#pragma once
// LevelUI: the level label ("Level 1" for the saved level 0), written at every level start, and the
// restart operation of the in-level restart control.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace skycrowd {

class GameC;

class LevelUI : public engine::Component {
  public:
    ENGINE_COMPONENT(LevelUI)

    /// Scene: the label.
    engine::Ref<engine::Text> levelText;
    /// Scene: {0} is the one-based level number.
    std::string levelFormat = "Level {0}";

    /// On GameC::OnInitComplite: listens to level starts.
    void Init();
    /// The label shows levelNumber + 1 (the saved number is zero-based).
    void SetLevel(int levelNumber);
    /// GameC::RestartLevel (bound to a control in the scene); nothing from a level's end until the next
    /// level has loaded.
    void Restart();

    void Reflect(engine::Fields& fields) override;
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;
};

}  // namespace skycrowd
