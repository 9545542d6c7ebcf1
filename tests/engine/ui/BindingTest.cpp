// Scene bindings of a button's click: loaded from a scene file, invoking registered operations only; and
// copying a button keeps its bindings pointing inside the copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/content/Methods.h"
#include "engine/core/Log.h"
#include "engine/input/PointerSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

// Stands in for a game screen as the target of bindings. Each method adds to its own counter, so a
// test can tell which operation ran and how often.
class WinPanel : public engine::Component {
  public:
    ENGINE_COMPONENT(WinPanel)
    void Hide() { ++hides; }
    void Reset() { ++resets; }  // never registered: scene data must not reach it
    int hides = 0;
    int resets = 0;
};

// World and content are new for each test, while the component registry, the methods and the log
// are reached through static calls and outlive the fixture. That is why the log settings are put
// back in TearDown.
class BindingTest : public ::testing::Test {
  protected:
    ScopedScreen screen{1080, 1920};
    engine::World world;
    engine::Content content;
    std::vector<std::string> log;
    int sink = 0;

    void SetUp() override {
        engine::RegisterUiComponents();
        engine::ComponentRegistry::Get().Register<WinPanel>("WinPanel");
        engine::Methods::Register<WinPanel>("WinPanel", "Hide", &WinPanel::Hide);
        engine::Log::SetStderr(false);
        // The sink captures this, so TearDown has to remove it before the fixture is destroyed;
        // otherwise a later log line would write into a dead vector.
        sink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
            // Lines below Error are dropped, so an empty log means that no error was logged, not
            // that nothing was.
            if (level == engine::LogLevel::Error) log.emplace_back(line);
        });
    }
    void TearDown() override {
        engine::Log::RemoveSink(sink);
        engine::Log::SetStderr(true);
    }

    // A win screen and a canvas whose button binds `method` on the screen's WinPanel.
    bool Load(const std::string& method, std::vector<std::string>& errors) {
        // The method name is pasted between two raw strings without JSON escaping, so it must hold
        // no quotes or backslashes. The parse below would throw on malformed text.
        const std::string text = R"({ "objects": [
          { "id": "win", "name": "WinUI", "components": [ { "type": "WinPanel" } ] },
          { "id": "canvas", "name": "Canvas",
            "components": [ { "type": "Canvas", "sortingOrder": 2 }, { "type": "RectTransform" } ],
            "children": [ { "id": "next", "name": "ButtonNext", "components": [
              { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                "anchoredPosition": [100, 100], "sizeDelta": [200, 100] },
              { "type": "Image", "sprite": "button_next", "color": [1, 1, 1, 0.5] },
              { "type": "Button", "onClick": [ { "ref": "win", "component": "WinPanel", "method": ")" +
                                 method + R"(" } ] } ] } ] } ] })";
        engine::Scene* scene = world.scenes().CreateScene("level");
        return content.LoadSceneJson(*scene, nlohmann::json::parse(text), "level.json", errors);
    }
};

TEST_F(BindingTest, ATapInvokesTheRegisteredOperationOfTheSceneBinding) {
    std::vector<std::string> errors;
    // gtest evaluates the streamed message only when the assertion fails, so errors.front() is not
    // called after a successful load, when the list may be empty.
    ASSERT_TRUE(Load("Hide", errors)) << errors.front();
    auto* win = world.FindObjectOfType<WinPanel>();
    engine::Button* next = engine::UiSystem::Of(world).FindButton("ButtonNext");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->onClickBindings.size(), 1u);

    std::vector<std::string> order;
    // The handler looks at the counter at the moment it runs: 1 means the scene binding has
    // already called Hide, 0 that the handler came first.
    next->onClick.Add({next, nullptr},
                      [&] { order.push_back(win->hides == 1 ? "code after binding" : "code first"); });
    auto& pointer = engine::PointerSystem::Of(world);
    // The point lies inside the button, which covers x 100 to 300 and y 100 to 200 on this screen.
    // Press and release wait in the queue until Step handles them.
    pointer.QueueDown({150, 150});
    pointer.QueueUp({150, 150});
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(win->hides, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"code after binding"}));
    EXPECT_TRUE(log.empty());

    // Copying the canvas keeps the binding on the original screen (it lies outside the copied tree).
    engine::GameObject* copy = engine::Instantiate(next->transform().parent()->gameObject());
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponentInChildren<engine::Button>();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, next);
    EXPECT_TRUE(copied->Click());
    // One call came from the tap and one from the copy's Click, both counted on the same original
    // panel.
    EXPECT_EQ(win->hides, 2);
}

TEST_F(BindingTest, AnUnregisteredOperationIsRefusedAtLoadAndAtClick) {
    std::vector<std::string> errors;
    // Reset exists in C++ and could be called directly; the load fails because the name was not
    // registered for WinPanel.
    EXPECT_FALSE(Load("Reset", errors));
    ASSERT_FALSE(errors.empty());
    const std::string& e = errors.front();
    // The message has to name the file, the field and the method, so that the faulty entry can be
    // found in the scene.
    EXPECT_NE(e.find("level.json"), std::string::npos) << e;
    EXPECT_NE(e.find("onClick"), std::string::npos) << e;
    EXPECT_NE(e.find("Reset"), std::string::npos) << e;

    // A binding made in code that names an unregistered operation, or a target that is gone, does nothing
    // but log an error naming the button and the binding; the other bindings and handlers still run.
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* go = MakeRect(world, *canvas, "ButtonRetry", At(0, 0, 100, 100));
    auto* button = go->AddComponent<engine::Button>();
    auto* panel = world.CreateObject("Panel")->AddComponent<WinPanel>();
    engine::GameObject* doomed = world.CreateObject("Doomed");
    auto* gone = doomed->AddComponent<WinPanel>();
    // Bindings hold the target's id instead of a pointer, so an entry can outlive its target. The
    // two bad entries come first to show that a failure does not stop the later ones.
    button->onClickBindings = {{panel->id(), "Reset"}, {gone->id(), "Hide"}, {panel->id(), "Hide"}};
    world.Destroy(doomed);
    // Running a frame after Destroy makes sure the target is gone before the click.
    world.Step(1.0f / 60.0f);
    int handled = 0;
    button->onClick.Add({&handled, nullptr}, [&] { ++handled; });

    // True means that the button accepted the click, not that each binding succeeded.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(panel->resets, 0);
    EXPECT_EQ(panel->hides, 1);
    EXPECT_EQ(handled, 1);
    // One error for each bad binding. The log is not cleared in this test, so a count of two also
    // shows that the refused load reported through its errors list and not here.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("ButtonRetry"), std::string::npos) << log[0];
    // The number is the zero-based position in onClickBindings.
    EXPECT_NE(log[0].find("binding 0"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("Reset"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("binding 1"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("gone"), std::string::npos) << log[1];
}

TEST_F(BindingTest, UiFieldsLoadFromSceneFiles) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Load("Hide", errors)) << errors.front();
    engine::Button* next = engine::UiSystem::Of(world).FindButton("ButtonNext");
    ASSERT_NE(next, nullptr);
    auto* image = next->gameObject().GetComponent<engine::Image>();
    EXPECT_EQ(image->sprite, "button_next");
    EXPECT_FLOAT_EQ(image->color().a, 0.5f);
    const engine::UiRect r = next->ScreenRect();
    // Anchors and pivot are all zero and the scale is 1, so the position and size from the file
    // come through unchanged as pixels.
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.width, 200.0f);
    EXPECT_EQ(
        next->gameObject().transform().parent()->gameObject().GetComponent<engine::Canvas>()->sortingOrder,
        2);
}

}  // namespace
}  // namespace uitest
