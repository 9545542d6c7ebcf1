#pragma once
// SettingsUI: the settings button, and a panel with the sound and vibration toggles that opens and closes
// with a 0.2 s fade of its pictures. Each toggle flips a saved setting and swaps its icon; the vibration
// setting also drives the haptics device's global switch (taken over from the save on the first frame).
// All operations are invoked by scene bindings.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace skycrowd {

class SettingsUI : public engine::Component {
  public:
    ENGINE_COMPONENT(SettingsUI)

    // Scene: sprite names of the icons.
    std::string soundOn, soundOff;
    std::string vibrationOn, vibrationOff;
    /// Scene: the toggles; their own images fade with the panel. The vibration toggle's object is on
    /// while the panel is open or opening.
    engine::Ref<engine::Button> soundButton;
    engine::Ref<engine::Button> vibrationButton;
    /// Scene: background of the open panel.
    engine::Ref<engine::Image> underlayImage;
    /// Scene: the settings button, switched by ShowSettingsButton / HideSettingsButton.
    engine::Ref<engine::Image> settings;
    /// Scene: the icons.
    engine::Ref<engine::Image> sound;
    engine::Ref<engine::Image> vibration;
    /// Whether the last tap on the settings button asked for the panel open.
    bool settingsOpened = false;

    /// Icons from the saved settings; the haptics switch set to VibrationEnabled.
    void Init();
    /// Flips settingsOpened and fades towards it (the running fade stops first).
    void OnClickOnSettings();
    void OnSoundClick();
    void OnVibrationClick();
    void ShowSettingsButton();
    /// Hides the settings button and closes the panel; settingsOpened is left as it was.
    void HideSettingsButton();

    void Reflect(engine::Fields& fields) override;
    void Start() override;

  private:
    engine::Routine OpenClose(bool open);
    void SetAlphas(float a);
};

}  // namespace skycrowd
