/*
 * Sets up the headless game for the screen tests and builds the objects they need. Setup runs the
 * base fixture first and then registers the components. The image, text and button builders all go
 * through Make, which alone decides where an object is placed.
 */
#include "tests/ui/screens/ScreensFixture.h"

#include <cmath>

#include "engine/content/Methods.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"
#include "ui/RegisterScreens.h"

namespace skycrowd::test {

void ScreensFixture::SetUp() {
    GameFixture::SetUp();
    engine::RegisterUiComponents();
    RegisterScreenComponents();
}

SaveLoadData& ScreensFixture::Data() const {
    return *SLS::Data();
}

engine::GameObject* ScreensFixture::Make(const std::string& name, engine::Scene* scene,
                                         engine::Transform* parent) {
    // A parent wins over a scene: when both are given, the scene is ignored.
    if (parent) return world->CreateChild(name, *parent);
    return world->CreateObject(name, scene ? scene : &Persistent());
}

engine::Image* ScreensFixture::MakeImage(const std::string& name, engine::Transform& parent,
                                         engine::Color color) {
    auto* image = Make(name, nullptr, &parent)->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

engine::Text* ScreensFixture::MakeText(const std::string& name, engine::Transform& parent) {
    return Make(name, nullptr, &parent)->AddComponent<engine::Text>();
}

engine::Button* ScreensFixture::MakeButton(const std::string& name, engine::Transform& parent,
                                           engine::Component* target, const std::string& method) {
    engine::GameObject* go = Make(name, nullptr, &parent);
    go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    if (target) button->onClickBindings.push_back(engine::MethodBinding{target->id(), method});
    return button;
}

void ScreensFixture::StartLevel() {
    Boot();
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    // Level() reads the scene at index 1, so two scenes must exist.
    ASSERT_GE(world->scenes().sceneCount(), 2);
}

void ScreensFixture::StepSeconds(float seconds, float dt) {
    // Rounding keeps float error from dropping a frame: 0.25 s at 1/60 is 15 steps.
    Step(int(std::lround(seconds / dt)), dt);
}

}  // namespace skycrowd::test
