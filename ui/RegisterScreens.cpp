/*
 * Makes the screen classes known to the engine by name, in two passes. The first registers each
 * component type, and the second registers the methods that scene bindings may call on some of
 * them. A component with no entry in the second pass, such as StarsUI or CoinsForm, can still be
 * registered as a type but offers no operation from here. A new screen needs its include and a
 * type entry, plus a method entry for each operation a scene should call.
 */
#include "ui/RegisterScreens.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "ui/CanvasGroupUI.h"
#include "ui/CoinsForm.h"
#include "ui/CounterScaler.h"
#include "ui/CrowdCounter.h"
#include "ui/EnemyCounter.h"
#include "ui/FlyTutorial.h"
#include "ui/LevelUI.h"
#include "ui/LoadingScreen.h"
#include "ui/LoseUI.h"
#include "ui/MenuUI.h"
#include "ui/ProgressBar.h"
#include "ui/SettingsUI.h"
#include "ui/StageDemoForm.h"
#include "ui/StageProgress.h"
#include "ui/StarsUI.h"
#include "ui/StartForm.h"
#include "ui/TutorialController.h"
#include "ui/TutorialItem.h"
#include "ui/WinUI.h"

namespace skycrowd {

void RegisterScreenComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<MenuUI>("MenuUI");
    // The base screen is registered in its own right, next to the WinUI and LoseUI screens.
    r.Register<CanvasGroupUI>("CanvasGroupUI");
    r.Register<WinUI>("WinUI");
    r.Register<LoseUI>("LoseUI");
    r.Register<LevelUI>("LevelUI");
    r.Register<LoadingScreen>("LoadingScreen");
    r.Register<ProgressBar>("ProgressBar");
    r.Register<StarsUI>("StarsUI");
    r.Register<StageProgress>("StageProgress");
    r.Register<StartForm>("StartForm");
    r.Register<StageDemoForm>("StageDemoForm");
    r.Register<CoinsForm>("CoinsForm");
    r.Register<CrowdCounter>("CrowdCounter");
    r.Register<EnemyCounter>("EnemyCounter");
    r.Register<CounterScaler>("CounterScaler");
    r.Register<SettingsUI>("SettingsUI");
    r.Register<FlyTutorial>("FlyTutorial");
    r.Register<TutorialController>("TutorialController");
    r.Register<TutorialItem>("TutorialItem");

    using engine::Methods;
    // Member pointers to the virtuals: a binding on a derived screen runs the derived override.
    Methods::Register<CanvasGroupUI>("CanvasGroupUI", "Show", &CanvasGroupUI::Show);
    Methods::Register<CanvasGroupUI>("CanvasGroupUI", "Hide", &CanvasGroupUI::Hide);
    // Show and Hide are entered again under the derived type names, so a binding can name either
    // the base or the concrete screen.
    Methods::Register<WinUI>("WinUI", "Show", &WinUI::Show);
    Methods::Register<WinUI>("WinUI", "Hide", &WinUI::Hide);
    Methods::Register<LoseUI>("LoseUI", "Show", &LoseUI::Show);
    // This is the operation behind the retry button: LoseUI::Hide closes the screen and also
    // restarts the level.
    Methods::Register<LoseUI>("LoseUI", "Hide", &LoseUI::Hide);
    // LevelUI's Init and SetLevel are left out because game callbacks run them.
    Methods::Register<LevelUI>("LevelUI", "Restart", &LevelUI::Restart);
    // SettingsUI::Init has no entry, as Start already calls it.
    Methods::Register<SettingsUI>("SettingsUI", "OnClickOnSettings", &SettingsUI::OnClickOnSettings);
    Methods::Register<SettingsUI>("SettingsUI", "OnSoundClick", &SettingsUI::OnSoundClick);
    Methods::Register<SettingsUI>("SettingsUI", "OnVibrationClick", &SettingsUI::OnVibrationClick);
    Methods::Register<SettingsUI>("SettingsUI", "ShowSettingsButton", &SettingsUI::ShowSettingsButton);
    Methods::Register<SettingsUI>("SettingsUI", "HideSettingsButton", &SettingsUI::HideSettingsButton);
    // Only Reset is offered for the two progress widgets; SetProgress and EndStage take values and
    // are not registered.
    Methods::Register<ProgressBar>("ProgressBar", "Reset", &ProgressBar::Reset);
    Methods::Register<StageProgress>("StageProgress", "Reset", &StageProgress::Reset);
    Methods::Register<TutorialItem>("TutorialItem", "Play", &TutorialItem::Play);
}

}  // namespace skycrowd
