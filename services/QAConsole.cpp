/*
 * Runs a small test panel that jumps to a level by its number. One button toggles the panel; the
 * other passes the typed text through ParseLevel and Refusal, then either shows why the number is
 * refused or closes the panel and switches scenes. The switch stores the number in the save record
 * before the new scene is requested, so the jump also changes the player's saved level.
 */
#include "services/QAConsole.h"

#include <cctype>
#include <charconv>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

void QAConsole::Reflect(engine::Fields& f) {
    f.Field("showQAConsoleButton", showQAConsoleButton);
    f.Field("qaPanel", qaPanel);
    f.Field("levelInputField", levelInputField);
    f.Field("loadLevelButton", loadLevelButton);
    f.Field("statusText", statusText);
}

void QAConsole::Awake() {
    if (engine::Button* b = loadLevelButton.get()) b->onClick.Add(this, &QAConsole::LoadLevel);
    if (engine::Button* b = showQAConsoleButton.get()) b->onClick.Add(this, &QAConsole::OpenConsole);
}

void QAConsole::OnDestroy() {
    if (engine::Button* b = loadLevelButton.get()) b->onClick.Remove(this, &QAConsole::LoadLevel);
    if (engine::Button* b = showQAConsoleButton.get()) b->onClick.Remove(this, &QAConsole::OpenConsole);
}

// Returns 0 for anything that is not a whole number, and Refusal turns 0 down. " +3 " gives 3 and
// "-2" gives -2, while "+-2", "3a", empty text and a number too large for int give 0.
int QAConsole::ParseLevel(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // from_chars takes a '-' but no '+'; one sign at most, then digits only.
    const std::string_view digits = !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front()))) return 0;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is not a digit, so the end must be compared too,
    // or "3a" would pass as 3.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

void QAConsole::OpenConsole() {
    if (engine::GameObject* panel = qaPanel.get()) panel->SetActive(!isOpen);
    isOpen = !isOpen;
}

// Returns the reason a number cannot be loaded, or empty text when it can. With four scenes in the
// build, 1 to 3 are accepted.
std::string QAConsole::Refusal(int buildIndex) const {
    const int scenes = world().scenes().sceneCountInBuildSettings();
    if (buildIndex == 0)
        return "0 is the persistent scene, not a level: type 1 to " + std::to_string(scenes - 1);
    if (buildIndex < 1 || buildIndex >= scenes) {
        if (scenes < 2) return "No level scene in the build";
        return "No level scene with number " + std::to_string(buildIndex) + ": type 1 to " +
               std::to_string(scenes - 1);
    }
    return {};
}

void QAConsole::ShowStatus(const std::string& text) {
    // Without a status text assigned, a line is created under the panel for the first real message
    // and reused afterwards. Clearing the status creates nothing.
    if (!statusText && !text.empty()) {
        if (engine::GameObject* panel = qaPanel.get()) {
            engine::GameObject* line = world().CreateChild("QA status", panel->transform());
            statusText = line->AddComponent<engine::Text>();
        }
    }
    if (engine::Text* t = statusText.get()) t->SetText(text);
}

void QAConsole::LoadLevel() {
    const engine::InputField* field = levelInputField.get();
    const int number = ParseLevel(field ? std::string_view(field->text()) : std::string_view());
    // The number is checked before anything is unloaded, so a refused one leaves the running level
    // and the save record untouched.
    if (const std::string why = Refusal(number); !why.empty()) {
        // The panel stays open so that the tester reads why nothing happened.
        engine::Log::Warning("QAConsole: " + why);
        ShowStatus(why);
        return;
    }
    ShowStatus("");
    if (engine::GameObject* panel = qaPanel.get()) panel->SetActive(false);
    isOpen = false;
    UnloadLogic(number);
    LoadLogic(number);
}

void QAConsole::UnloadLogic(int levelNumber) {
    engine::SceneManager& scenes = world().scenes();
    if (engine::Scene* level = scenes.GetSceneAt(1)) scenes.UnloadSceneAsync(level);
    // A changed number raises the level's callback and requests a save.
    if (SaveLoadData* data = SLS::Data()) data->Game.Level.Value(levelNumber);
}

void QAConsole::LoadLogic(int levelNumber) {
    // UnloadLogic has just stored the same number, and setting an equal value does nothing, so
    // this normally causes no second save or callback.
    if (SaveLoadData* data = SLS::Data()) data->Game.Level.Value(levelNumber);
    world().scenes().LoadSceneAsync(levelNumber);
}

}  // namespace skycrowd
