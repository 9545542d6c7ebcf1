#pragma once
// QAConsole: a tester's panel that jumps straight to a level. The typed number becomes the saved level and
// the build index of the scene loaded, bypassing GameC and LevelsController (no level callbacks, no
// analytics). A number that names no level scene of the build (the persistent scene 0 included) is
// refused: the panel stays open and says why, and nothing is saved, unloaded or loaded.
#include <string>
#include <string_view>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace skycrowd {

class QAConsole : public engine::Component {
  public:
    ENGINE_COMPONENT(QAConsole)

    /// Scene: toggles the panel.
    engine::Ref<engine::Button> showQAConsoleButton;
    /// Scene: the panel with the field and the load button.
    engine::Ref<engine::GameObject> qaPanel;
    /// Scene: where the tester types the level number.
    engine::Ref<engine::InputField> levelInputField;
    /// Scene: performs the jump.
    engine::Ref<engine::Button> loadLevelButton;
    /// Scene, optional: the panel's line for a refused number; made under qaPanel when left empty.
    engine::Ref<engine::Text> statusText;

    /// Decimal integer with surrounding blanks and a leading sign; anything else (overflow included) is 0.
    static int ParseLevel(std::string_view text);

    void Reflect(engine::Fields& fields) override;
    /// Wires the two buttons' clicks.
    void Awake() override;
    void OnDestroy() override;

  private:
    friend void RegisterServicesComponents();

    void OpenConsole();
    void LoadLevel();
    void UnloadLogic(int levelNumber);
    void LoadLogic(int levelNumber);
    /// Empty when `buildIndex` names a level scene of the build, else why not.
    std::string Refusal(int buildIndex) const;
    void ShowStatus(const std::string& text);

    bool isOpen = false;
};

}  // namespace skycrowd
