// The settings panel: its fades, the sound and vibration toggles, the saved settings and the haptics switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "save/SaveLoadSystem.h"
#include "services/TapticController.h"
#include "tests/ui/screens/ScreensFixture.h"
#include "ui/SettingsUI.h"

namespace skycrowd {
namespace {

class Settings : public test::ScreensFixture {
  protected:
    SettingsUI* ui = nullptr;
    engine::Button* settingsButton = nullptr;
    engine::Button* soundButton = nullptr;
    engine::Button* vibrationButton = nullptr;

    /// The panel as a scene wires it, closed; its first frame runs at the next step.
    void BuildPanel() {
        // White with alpha 0: everything that fades starts out invisible, as in a closed panel.
        const engine::Color clear{1, 1, 1, 0};
        world->BeginBatch();
        engine::GameObject* root = Make("Settings");
        ui = root->AddComponent<SettingsUI>();
        ui->soundOn = "sound-on";
        ui->soundOff = "sound-off";
        ui->vibrationOn = "vibration-on";
        ui->vibrationOff = "vibration-off";
        settingsButton = MakeButton("Settings button", root->transform(), ui, "OnClickOnSettings");
        // The icon is the image that MakeButton put on the button's own object.
        ui->settings = settingsButton->gameObject().GetComponent<engine::Image>();
        ui->underlayImage = MakeImage("Underlay", root->transform(), clear);
        soundButton = MakeButton("Sound", root->transform(), ui, "OnSoundClick");
        vibrationButton = MakeButton("Vibration", root->transform(), ui, "OnVibrationClick");
        // MakeButton leaves its image in the default colour, so both toggle backgrounds have to be
        // cleared by hand to match the closed state.
        for (engine::Button* b : {soundButton, vibrationButton})
            b->gameObject().GetComponent<engine::Image>()->SetColor(clear);
        ui->soundButton = soundButton;
        ui->vibrationButton = vibrationButton;
        ui->sound = MakeImage("Sound icon", soundButton->transform(), clear);
        ui->vibration = MakeImage("Vibration icon", vibrationButton->transform(), clear);
        world->EndBatch();
        // A closed panel keeps only the vibration toggle inactive; the sound toggle stays active
        // and is merely transparent.
        vibrationButton->gameObject().SetActive(false);
    }

    /// The five faded alphas, in the order the panel sets them.
    std::vector<float> Alphas() const {
        return {ui->sound->color().a, ui->vibration->color().a,
                soundButton->gameObject().GetComponent<engine::Image>()->color().a,
                vibrationButton->gameObject().GetComponent<engine::Image>()->color().a,
                ui->underlayImage->color().a};
    }
    // All five parts share one fade, so a single expected value is enough for them.
    void ExpectAlphas(float a, const char* when, float tolerance = 1e-5f) const {
        for (float got : Alphas()) EXPECT_NEAR(got, a, tolerance) << when;
    }
    bool VibrationToggleActive() const { return vibrationButton->gameObject().activeSelf(); }
};

TEST_F(Settings, SecondQuickTapStopsTheOpeningAndClosesFromNearlyFullAlpha) {
    Boot();
    BuildPanel();
    // The click below runs the first fade step itself, using the length of the latest frame, so
    // one normal frame has to come first.
    Step();
    ASSERT_TRUE(settingsButton->Click());
    EXPECT_TRUE(ui->settingsOpened);
    EXPECT_TRUE(VibrationToggleActive());
    // One frame adds (1/60) / 0.2, about 0.083, and the alpha has that value before any further
    // step.
    ExpectAlphas(kDt / 0.2f, "first opening step");
    Step();
    ExpectAlphas(2.0f * kDt / 0.2f, "second opening step");

    ASSERT_TRUE(settingsButton->Click());
    EXPECT_FALSE(ui->settingsOpened);
    // The opening had only reached about 0.167, but closing counts down from 1, so its first value
    // is about 0.917.
    ExpectAlphas(1.0f - kDt / 0.2f, "the closing fade starts from its own first value");
    StepSeconds(0.3f);
    ExpectAlphas(0.0f, "closed");
    // Fading out ends by switching the vibration toggle off, while the sound toggle stays active.
    EXPECT_FALSE(VibrationToggleActive());
    EXPECT_TRUE(soundButton->gameObject().activeSelf());
}

TEST_F(Settings, LongFrameOpensInOneStepThenLandsOnFullAlpha) {
    Boot();
    BuildPanel();
    // The long frame sets the time that the click's own first step will use.
    Step(1, 0.25f);
    ASSERT_TRUE(settingsButton->Click());
    ExpectAlphas(1.25f, "a = 0.25 / 0.2 overshoots");
    // The next step ends the fade and sets the alpha to exactly 1, which removes the overshoot.
    Step(1, 0.25f);
    ExpectAlphas(1.0f, "opened");
    EXPECT_TRUE(VibrationToggleActive());
}

TEST_F(Settings, HidingTheSettingsButtonClosesThePanelButKeepsTheOpenedFlag) {
    Boot();
    BuildPanel();
    Step();
    settingsButton->Click();
    StepSeconds(0.3f);
    ExpectAlphas(1.0f, "opened");
    ui->HideSettingsButton();
    EXPECT_FALSE(settingsButton->gameObject().activeSelf());
    // The closing fade keeps running although the settings button is now inactive.
    StepSeconds(0.3f);
    ExpectAlphas(0.0f, "closed");
    EXPECT_FALSE(VibrationToggleActive());
    // Hiding the button leaves the flag alone, so the flag and the visible state differ until the
    // next tap.
    EXPECT_TRUE(ui->settingsOpened);
    ui->ShowSettingsButton();
    ASSERT_TRUE(settingsButton->Click());  // flips to "closed": the closing fade again
    EXPECT_FALSE(ui->settingsOpened);
    StepSeconds(0.3f);
    EXPECT_FALSE(VibrationToggleActive());
}

TEST_F(Settings, SoundToggleFlipsTheSavedSettingAndItsIconEachTimeWithASave) {
    Boot();
    BuildPanel();
    Step();
    EXPECT_EQ(ui->sound->sprite, "sound-on");
    std::vector<bool> changes;
    // The handler refers to a local vector, so it has to be removed with the same key before the
    // test returns.
    Data().Settings.SoundEnabled.OnValueChanged.Add(engine::HandlerKey{this, nullptr},
                                                    [&](bool v) { changes.push_back(v); });
    ASSERT_TRUE(soundButton->Click());
    EXPECT_EQ(ui->sound->sprite, "sound-off");
    // Looks at the stored text and not at the value in memory: the first change is written at
    // once.
    EXPECT_NE(store->GetString(SaveLoadSystem::DataKey).find(R"("SoundEnabled":{"Value":false})"),
              std::string::npos);
    ASSERT_TRUE(soundButton->Click());
    EXPECT_EQ(ui->sound->sprite, "sound-on");
    EXPECT_TRUE(Data().Settings.SoundEnabled.Value());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(SaveLoadSystem::Instance()->pendingSave());  // within the cool-down of the first write
    // The second change waits for the cool-down after the first write; 1.1 s is long enough for it
    // to reach the store.
    StepSeconds(1.1f);
    EXPECT_NE(store->GetString(SaveLoadSystem::DataKey).find(R"("SoundEnabled":{"Value":true})"),
              std::string::npos);
    Data().Settings.SoundEnabled.OnValueChanged.Remove(engine::HandlerKey{this, nullptr});
}

TEST_F(Settings, VibrationOffReachesTheHapticsDeviceAndHoldsAfterARestart) {
    Boot();
    BuildPanel();
    Step(2);
    EXPECT_TRUE(haptics.enabled());
    EXPECT_EQ(ui->vibration->sprite, "vibration-on");
    // The vibration toggle is inactive while the panel is closed, so the panel must be opened
    // before the toggle can be tapped.
    settingsButton->Click();
    StepSeconds(0.3f);
    ASSERT_TRUE(vibrationButton->Click());
    EXPECT_FALSE(Data().Settings.VibrationEnabled.Value());
    EXPECT_EQ(ui->vibration->sprite, "vibration-off");
    // The device follows the setting within the click, with no step in between.
    EXPECT_FALSE(haptics.enabled());
    // The same two requests and the same wait do play something at the end of the test, so silence
    // here comes from the setting and not from the timing.
    TapticController::AddTaptic(TapticPower::Heavy);
    TapticController::AddTaptic(TapticPower::Heavy);
    StepSeconds(1.0f);
    EXPECT_TRUE(haptics.played().empty());

    haptics.SetEnabled(true);  // a new launch: the device starts switched on
    Reboot();
    // The pointers still refer to the panel from before the restart, and building a new one
    // replaces them all.
    BuildPanel();
    Step(2);
    EXPECT_EQ(ui->vibration->sprite, "vibration-off");
    // The device was switched on just before the restart, so only the saved setting can have
    // turned it off again.
    EXPECT_FALSE(haptics.enabled());
    TapticController::AddTaptic(TapticPower::Heavy);
    TapticController::AddTaptic(TapticPower::Heavy);
    StepSeconds(1.0f);
    EXPECT_TRUE(haptics.played().empty());

    settingsButton->Click();
    StepSeconds(0.3f);
    ASSERT_TRUE(vibrationButton->Click());
    // Switching the toggle back on reaches the device in the same click, so the requests that
    // follow are played.
    EXPECT_TRUE(haptics.enabled());
    EXPECT_EQ(ui->vibration->sprite, "vibration-on");
    TapticController::AddTaptic(TapticPower::Heavy);
    TapticController::AddTaptic(TapticPower::Heavy);
    StepSeconds(1.0f);
    EXPECT_FALSE(haptics.played().empty());
}

}  // namespace
}  // namespace skycrowd
