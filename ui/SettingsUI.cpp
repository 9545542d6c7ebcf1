/*
 * Keeps the toggle icons, the saved settings and the haptics switch in step, and runs the panel's
 * fade. Start calls Init, which reads the save once to set both icons and the haptics switch.
 * After that each toggle handler reads the saved value, writes back its opposite and updates its
 * icon from the new value. Opening and closing share one routine, OpenClose, and its callers stop
 * the running one before starting another.
 */
#include "ui/SettingsUI.h"

#include "engine/content/Fields.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Extensions.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {
namespace {

constexpr float kFadeTime = 0.2f;

void SetHaptics(bool on) {
    // The platform may have no haptics device; the setting is then saved and shown but switches
    // nothing.
    if (engine::HapticsDevice* device = engine::Platform::Get().haptics()) device->SetEnabled(on);
}

void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
    if (engine::Image* i = image.get()) i->sprite = sprite;
}

void SetAlpha(engine::Image* image, float a) {
    if (image) image->SetColor(Extensions::WithAlpha(image->color(), a));
}

engine::Image* ImageOf(const engine::Ref<engine::Button>& button) {
    engine::Button* b = button.get();
    // The button's picture is the Image component on its own object; a null result is accepted by
    // SetAlpha, which skips it.
    return b ? b->gameObject().GetComponent<engine::Image>() : nullptr;
}

}  // namespace

void SettingsUI::Reflect(engine::Fields& f) {
    f.Field("soundOn", soundOn);
    f.Field("soundOff", soundOff);
    f.Field("vibrationOn", vibrationOn);
    f.Field("vibrationOff", vibrationOff);
    f.Field("soundButton", soundButton);
    f.Field("vibrationButton", vibrationButton);
    f.Field("underlayImage", underlayImage);
    f.Field("settings", settings);
    f.Field("sound", sound);
    f.Field("vibration", vibration);
}

void SettingsUI::Start() {
    Init();
}

void SettingsUI::Init() {
    SaveLoadData* data = SLS::Data();
    // Without save data the icons and the haptics switch keep their current state.
    if (!data) return;
    const bool soundEnabled = data->Settings.SoundEnabled.Value();
    const bool vibrationEnabled = data->Settings.VibrationEnabled.Value();
    SetSprite(sound, soundEnabled ? soundOn : soundOff);
    SetSprite(vibration, vibrationEnabled ? vibrationOn : vibrationOff);
    SetHaptics(vibrationEnabled);
}

void SettingsUI::OnClickOnSettings() {
    settingsOpened = !settingsOpened;
    // Without this, a quick second tap would leave an opening and a closing fade writing the same
    // alphas.
    StopAllRoutines();
    StartRoutine(OpenClose(settingsOpened));
}

void SettingsUI::OnSoundClick() {
    SaveLoadData* data = SLS::Data();
    if (!data) return;
    const bool on = !data->Settings.SoundEnabled.Value();
    // Value() with no argument reads the setting; with an argument it stores one.
    data->Settings.SoundEnabled.Value(on);
    SetSprite(sound, on ? soundOn : soundOff);
}

void SettingsUI::OnVibrationClick() {
    SaveLoadData* data = SLS::Data();
    if (!data) return;
    const bool on = !data->Settings.VibrationEnabled.Value();
    data->Settings.VibrationEnabled.Value(on);
    SetSprite(vibration, on ? vibrationOn : vibrationOff);
    SetHaptics(on);
}

void SettingsUI::ShowSettingsButton() {
    if (engine::Image* s = settings.get()) Extensions::SetActive(*s);
}

void SettingsUI::HideSettingsButton() {
    if (engine::Image* s = settings.get()) Extensions::SetInactive(*s);
    StopAllRoutines();
    StartRoutine(OpenClose(false));
}

void SettingsUI::SetAlphas(float a) {
    SetAlpha(sound.get(), a);
    SetAlpha(vibration.get(), a);
    SetAlpha(ImageOf(soundButton), a);
    SetAlpha(ImageOf(vibrationButton), a);
    SetAlpha(underlayImage.get(), a);
}

engine::Routine SettingsUI::OpenClose(bool open) {
    float t = 0.0f;
    // The object goes on before the first step so that the fade in can be seen, and off only after
    // the fade out has ended.
    if (open)
        if (engine::Button* b = vibrationButton.get()) Extensions::SetActive(*b);
    while (t < kFadeTime) {
        // With frames of 0.05 s the first step gives alpha 0.25 when opening and 0.75 when
        // closing. Two frames of 0.15 s bring t to 0.30 and alpha to 1.5, which the call after the
        // loop corrects to 1.
        t += engine::Time::deltaTime();
        // The last step may overshoot (slightly above 1 opening, below 0 closing); step 3 lands exactly.
        SetAlphas(open ? t / kFadeTime : 1.0f - t / kFadeTime);
        // Waiting a frame spreads the fade over time; without it the loop would run to its end at
        // once.
        co_await engine::NextFrame();
    }
    SetAlphas(open ? 1.0f : 0.0f);
    if (!open)
        if (engine::Button* b = vibrationButton.get()) Extensions::SetInactive(*b);
}

}  // namespace skycrowd
