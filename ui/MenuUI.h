#pragma once
// MenuUI: the menu root of the persistent scene. Covers every level load with a black overlay (opaque at
// once when a load starts, a 0.2 s fade out when it has finished) and shows the win or lose screen when a
// level ends. Listens to GameC and LevelsController only, from GameC::OnInitComplite on.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace skycrowd {

class CoinsForm;
class GameC;
class LevelUI;
class LevelsController;
class LoseUI;
class SettingsUI;
class WinUI;

class MenuUI : public engine::Component {
  public:
    ENGINE_COMPONENT(MenuUI)

    /// The first MenuUI created; later ones do not replace it. Null once it is gone.
    static MenuUI* Instance();

    // Scene references (settingsUI, levelUI and coinsUI are kept for the scene; the menu does not use them).
    engine::Ref<SettingsUI> settingsUI;
    engine::Ref<WinUI> winUI;
    engine::Ref<LoseUI> loseUI;
    engine::Ref<LevelUI> levelUI;
    engine::Ref<engine::GameObject> coinsUI;
    /// Full-screen overlay over level loading; only its colour's alpha changes.
    engine::Ref<engine::Image> blackImage;
    /// Disabled while a level loads.
    engine::Ref<engine::Button> restartButton;
    /// On the overlay, hidden: shown with kLoadFailedText when a level could not be loaded, hidden again
    /// when a level has loaded. May be empty.
    engine::Ref<engine::Text> loadFailedText;

    static constexpr const char* kLoadFailedText = "This level could not be loaded";

    /// On GameC::OnInitComplite: listens to level ends and to the start and end of every load.
    void Init();
    /// The restart control off; the overlay opaque at once.
    void OnLevelLoadingStart();
    /// The restart control on; the overlay fades to alpha 0 over 0.2 s.
    void OnLevelLoaded();
    /// The overlay stays; the label says that the level could not be loaded.
    void OnLevelLoadFailed(std::string why);
    /// The restart control off until the next level has loaded (a restart now would replay a level whose
    /// reward is paid). The win screen on a win (once the coins still flying have reached the counter, at
    /// most kCoinsBeforeWinMax seconds later, so that the boss's burst is seen arriving); the lose screen
    /// kLoseScreenDelay seconds after a loss, so that the last unit is seen to fall.
    void OnLevelEnd(bool playerWon);

    static constexpr double kCoinsBeforeWinMax = 2.0;
    static constexpr double kLoseScreenDelay = 1.0;

    void Reflect(engine::Fields& fields) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;  // whose callbacks were subscribed
    engine::Ref<LevelsController> levels_;
    engine::RoutineHandle overlayFade_;    // the fade out on blackImage, stopped when a new load starts
    engine::RoutineHandle winAfterCoins_;  // the wait before the win screen, stopped when a load starts
    engine::RoutineHandle loseAfterFall_;  // the wait before the lose screen, stopped when a load starts

    engine::Routine ShowWinAfterCoins();
    engine::Routine ShowLoseAfterFall();
};

}  // namespace skycrowd
