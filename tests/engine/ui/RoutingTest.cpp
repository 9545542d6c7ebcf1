// Pointer routing: the topmost interactable control takes a press; everything else reaches the screen
// listeners. Clicks, covering images, canvas groups, override sorting, taps by name, sliders and fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/PointerSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using engine::Button;
using engine::GameObject;
using engine::PointerPhase;
using engine::Vec2;

// Writes down the pointer events that reach the screen listeners, in order of arrival. An empty
// list after a gesture means that a control kept the whole of it.
class ScreenRecorder : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IDragHandler {
  public:
    const char* TypeName() const override { return "ScreenRecorder"; }
    void OnPointerDown(const engine::PointerEvent&) override { got.push_back("down"); }
    void OnPointerUp(const engine::PointerEvent&) override { got.push_back("up"); }
    void OnDrag(const engine::PointerEvent&) override { got.push_back("drag"); }
    std::vector<std::string> got;
};

// Members are initialised in the order they are declared, and that order matters: the world must
// exist before the pointer system is fetched from it and before the canvas is built in it.
class RoutingTest : public ::testing::Test {
  public:
    ScopedScreen screen{1080, 1920};  // canvas scale 1: reference pixels are screen pixels
    engine::World world;
    engine::PointerSystem& pointer = engine::PointerSystem::Of(world);
    GameObject* canvas = MakeCanvas(world, "Canvas");
    ScreenRecorder* listener = nullptr;
    std::vector<std::string> clicks;

    void SetUp() override {
        listener = world.CreateObject("InputSystem")->AddComponent<ScreenRecorder>();
        // The component gets screen events because it is added here, and it stays in the list for
        // the whole test.
        pointer.AddScreenListener(listener);
    }
    void Step() { world.Step(1.0f / 60.0f); }
    // Press and release are queued together and handled in one frame, at the same point, so no
    // drag is reported between them.
    void TapAt(Vec2 p) {
        pointer.QueueDown(p);
        pointer.QueueUp(p);
        Step();
    }
    // The image gives the button a surface that goes on covering what lies below even when the
    // Button component is disabled.
    Button* MakeButton(GameObject& parent, const std::string& name, const RectLayout& layout) {
        GameObject* go = MakeRect(world, parent, name, layout);
        go->AddComponent<engine::Image>();
        auto* b = go->AddComponent<Button>();
        // The name is captured by value because the reference parameter may be gone by the time
        // the click arrives.
        b->onClick.Add({b, nullptr}, [this, name] { clicks.push_back(name); });
        return b;
    }
    engine::Image* MakeImage(GameObject& parent, const std::string& name, const RectLayout& layout) {
        return MakeRect(world, parent, name, layout)->AddComponent<engine::Image>();
    }
};

TEST_F(RoutingTest, TopmostInteractableControlTakesTheTap) {
    struct Case {
        const char* name;
        // Changes the standard pair of buttons before the tap; the fixture is passed in for cases
        // that add a further image.
        std::function<void(Button& lower, Button& upper, RoutingTest& t)> setup;
        std::vector<std::string> wantClicks;
        // True when no control takes the tap, so that both press and release go to the screen
        // listener.
        bool wantScreen;
    };
    // Lower covers 100 to 300 on both axes and Upper 150 to 350, so the tap at (200, 200) lies
    // inside both and the outcome depends on the setup alone.
    const Case cases[] = {
        {"plain overlap: the later sibling is on top",
         [](Button&, Button&, RoutingTest&) {},
         {"Upper"},
         false},
        {"upper not interactable: ignored, and it still covers the lower",
         [](Button&, Button& up, RoutingTest&) { up.interactable = false; },
         {},
         true},
        {"upper's group not interactable",
         [](Button&, Button& up, RoutingTest&) {
             // A group that is not interactable blocks its button but still covers: the tap does
             // not fall through to Lower and goes to the screen instead.
             up.gameObject().AddComponent<engine::CanvasGroup>()->interactable = false;
         },
         {},
         true},
        {"upper's group lets raycasts through",
         [](Button&, Button& up, RoutingTest&) {
             // Here the button is no longer hit at all, so the tap passes through to the one
             // below. This is the difference from switching off interactable.
             up.gameObject().AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
         },
         {"Lower"},
         false},
        {"upper's group faded out",
         [](Button&, Button& up, RoutingTest&) {
             // An alpha of zero lets the tap through just as blocksRaycasts = false does, although
             // that flag is left alone.
             up.gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0;
         },
         {"Lower"},
         false},
        {"upper inactive",
         [](Button&, Button& up, RoutingTest&) { up.gameObject().SetActive(false); },
         {"Lower"},
         false},
        {"upper's button disabled: its image still covers",
         [](Button&, Button& up, RoutingTest&) { up.SetEnabled(false); },
         {},
         true},
        {"a plain image above both covers them",
         [](Button&, Button&, RoutingTest& t) { t.MakeImage(*t.canvas, "Cover", At(0, 0, 1080, 1920)); },
         {},
         true},
        {"an image that is no raycast target does not",
         [](Button&, Button&, RoutingTest& t) {
             // The cover is added to the canvas after the group, which puts it above both buttons;
             // only its flag keeps it from taking the hit.
             t.MakeImage(*t.canvas, "Cover", At(0, 0, 1080, 1920))->raycastTarget = false;
         },
         {"Upper"},
         false},
        {"nor does a fully transparent one",
         [](Button&, Button&, RoutingTest& t) {
             t.MakeImage(*t.canvas, "Cover", At(0, 0, 1080, 1920))->SetColor({0, 0, 0, 0});
         },
         {"Upper"},
         false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so records of the previous case must be cleared first.
        clicks.clear();
        listener->got.clear();
        GameObject* group = MakeRect(world, *canvas, "Group", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
        Button* lower = MakeButton(*group, "Lower", At(100, 100, 200, 200));
        Button* upper = MakeButton(*group, "Upper", At(150, 150, 200, 200));
        c.setup(*lower, *upper, *this);
        TapAt({200, 200});
        EXPECT_EQ(clicks, c.wantClicks) << c.name;
        const std::vector<std::string> wantScreen =
            c.wantScreen ? std::vector<std::string>{"down", "up"} : std::vector<std::string>{};
        EXPECT_EQ(listener->got, wantScreen) << c.name;
        // Removes both buttons with their parent. The cover hangs directly on the canvas, so it
        // needs its own removal on the next line.
        world.Destroy(group);
        if (engine::Transform* cover = canvas->transform().Find("Cover")) world.Destroy(&cover->gameObject());
        // Gives the removals a frame to complete, so that nothing left over can cover the next
        // case's buttons.
        Step();
    }
}

TEST_F(RoutingTest, TapsOutsideControlsReachTheScreenListeners) {
    MakeButton(*canvas, "Start", At(100, 100, 200, 200));
    MakeRect(world, *canvas, "Label", At(500, 500, 300, 100))
        ->AddComponent<engine::Text>()
        ->SetText("Level 1");
    TapAt({900, 1500});
    // The point is inside the label, which spans x 500 to 800 and y 500 to 600, yet the listener
    // gets the tap as if nothing were there.
    TapAt({600, 550});  // labels are never hit
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(listener->got, (std::vector<std::string>{"down", "up", "down", "up"}));

    // A press a control took keeps its drags and release away from the screen listeners.
    listener->got.clear();
    // All three points stay inside the button, so the gesture counts as a click even though the
    // pointer moved.
    pointer.QueueDown({150, 150});
    pointer.QueueMove({160, 170});
    pointer.QueueUp({170, 180});
    Step();
    EXPECT_EQ(clicks, (std::vector<std::string>{"Start"}));
    EXPECT_TRUE(listener->got.empty());
}

TEST_F(RoutingTest, AClickNeedsPressAndReleaseOnTheSameControl) {
    MakeButton(*canvas, "Buy", At(100, 100, 200, 200));
    MakeButton(*canvas, "Start", At(400, 100, 200, 200));

    // Buy spans x 100 to 300 and Start 400 to 600, so the release at x 450 is over the other
    // button.
    pointer.QueueDown({150, 150});  // on Buy, released over Start
    pointer.QueueMove({450, 150});
    pointer.QueueUp({450, 150});
    Step();
    pointer.QueueDown({150, 150});  // on Buy, released over nothing
    pointer.QueueUp({900, 900});
    Step();
    pointer.QueueDown({900, 900});  // off any control, released over Buy
    pointer.QueueUp({150, 150});
    Step();
    EXPECT_TRUE(clicks.empty());
    // All of this comes from the third gesture, as the first two were taken by Buy. No move was
    // queued: the drag is reported because the release lies away from the press.
    EXPECT_EQ(listener->got, (std::vector<std::string>{"down", "drag", "up"}));

    // A button that stops being interactable while held does not click on release.
    Button* buy = world.FindObjectOfType<Button>();
    // Guards the lookup above, which could return either button; the steps below need the one
    // under (150, 150).
    ASSERT_EQ(buy->gameObject().name(), "Buy");
    pointer.QueueDown({150, 150});
    // The press gets its own frame, so the button is already held when interactable is switched
    // off.
    Step();
    buy->interactable = false;
    pointer.QueueUp({150, 150});
    Step();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RoutingTest, AChildImageOrLabelOfAButtonClicksTheButton) {
    Button* start = MakeButton(*canvas, "Start", At(100, 100, 300, 200));
    GameObject* icon =
        MakeRect(world, start->gameObject(), "Icon", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {50, 50}, {0, 0}});
    icon->AddComponent<engine::Image>();
    MakeRect(world, start->gameObject(), "Caption", {})->AddComponent<engine::Text>()->SetText("Start");
    // The button spans x 100 to 400 and y 100 to 300, so its middle is (250, 200), and the icon
    // covers 25 pixels to each side of it.
    TapAt({250, 200});  // on the icon, in the middle of the button
    EXPECT_EQ(clicks, (std::vector<std::string>{"Start"}));
    // HitAt gives the object that was struck, here the icon, while ControlAt gives the control
    // that answers for it, here the button on its parent.
    EXPECT_EQ(engine::UiSystem::Of(world).HitAt({250, 200}), icon);
    EXPECT_EQ(engine::UiSystem::Of(world).ControlAt({250, 200}), start);
}

TEST_F(RoutingTest, OverrideSortingLiftsANestedCanvasAboveLaterSiblings) {
    // The merge tutorial: the buy button in a nested canvas, a dimming image over the whole screen after it.
    GameObject* nested =
        MakeRect(world, *canvas, "ButtonCanvas", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
    auto* nestedCanvas = nested->AddComponent<engine::Canvas>();
    // The order has no effect yet: it counts for a nested canvas only once overrideSorting is set.
    nestedCanvas->sortingOrder = 10;
    MakeButton(*nested, "Buy", At(100, 100, 200, 200));
    MakeImage(*canvas, "BlackBG", At(0, 0, 1080, 1920))->SetColor({0, 0, 0, 0.7f});

    TapAt({150, 150});  // sorting with the root canvas, the dimming is later and covers the button
    EXPECT_TRUE(clicks.empty());
    nestedCanvas->overrideSorting = true;
    EXPECT_EQ(nestedCanvas->effectiveSortingOrder(), 10);
    TapAt({150, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Buy"}));
    nestedCanvas->overrideSorting = false;
    TapAt({150, 150});
    // Still the one click from before: with the override off, the dimming covers the button again.
    // The flag takes effect on the next tap, with no rebuild in between.
    EXPECT_EQ(clicks.size(), 1u);

    // Root canvases sort the same way: a higher order wins whatever the hierarchy says.
    GameObject* overlay = MakeCanvas(world, "Overlay", -1);
    // Fills the whole screen, so the tap at (800, 800), which is outside Buy, can reach nothing
    // but this button or the dimming image.
    MakeButton(*overlay, "Behind", At(0, 0, 1080, 1920));
    TapAt({800, 800});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Buy"}));  // BlackBG (order 0) covers the order -1 button
    overlay->GetComponent<engine::Canvas>()->sortingOrder = 1;
    TapAt({800, 800});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Buy", "Behind"}));
}

TEST_F(RoutingTest, TapByObjectName) {
    Button* start = MakeButton(*canvas, "ButtonStartGame", At(100, 100, 200, 200));
    GameObject* hidden = &MakeButton(*canvas, "ButtonHidden", At(500, 100, 200, 200))->gameObject();
    hidden->SetActive(false);
    engine::UiSystem& ui = engine::UiSystem::Of(world);

    EXPECT_EQ(ui.FindButton("ButtonStartGame"), start);
    // An inactive object is not found, and neither is an object without a Button, as the Canvas
    // lookup shows.
    EXPECT_EQ(ui.FindButton("ButtonHidden"), nullptr);
    EXPECT_EQ(ui.FindButton("Canvas"), nullptr);
    EXPECT_FALSE(ui.Tap("NoSuchButton"));
    EXPECT_FALSE(ui.Tap("ButtonHidden"));
    // A refused Tap leaves nothing in the queue that could land in a later frame.
    EXPECT_EQ(pointer.queuedCount(), 0u);

    EXPECT_TRUE(ui.Tap("ButtonStartGame"));
    EXPECT_TRUE(clicks.empty());  // delivered in the next input phase, like any tap
    Step();
    EXPECT_EQ(clicks, (std::vector<std::string>{"ButtonStartGame"}));

    // Code clicks obey the same interactable rule as taps.
    EXPECT_TRUE(start->Click());
    start->interactable = false;
    EXPECT_FALSE(start->Click());
    // True says that a tap was queued, not that it will click: the button is found by name, and
    // its interactable state is applied on delivery.
    EXPECT_TRUE(ui.Tap("ButtonStartGame"));
    Step();
    EXPECT_EQ(clicks, (std::vector<std::string>{"ButtonStartGame", "ButtonStartGame"}));
}

TEST_F(RoutingTest, SliderFollowsTheDragOfItsPress) {
    GameObject* go = MakeRect(world, *canvas, "Volume", At(100, 1000, 400, 50));
    auto* slider = go->AddComponent<engine::Slider>();
    slider->SetMaxValue(10.0f);
    pointer.QueueDown({200, 1020});
    Step();
    // The bar starts at x 100 and is 400 wide, so x 200 is a quarter of the way: 0.25 of 10 gives
    // 2.5. The press alone sets the value, without a drag.
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    pointer.QueueMove({400, 1300});  // off the bar vertically: the press still belongs to the slider
    Step();
    // (400 - 100) / 400 is 0.75, hence 7.5; the height of the pointer plays no part.
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    pointer.QueueMove({900, 1020});
    pointer.QueueUp({900, 1020});
    Step();
    // x 900 is far beyond the bar's end at 500, so the value stops at the maximum.
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    EXPECT_TRUE(listener->got.empty());

    slider->interactable = false;  // a health bar: shown, never dragged
    TapAt({150, 1020});
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    // The slider no longer takes the press and has no image here to cover anything, so the tap
    // goes on to the screen.
    EXPECT_EQ(listener->got, (std::vector<std::string>{"down", "up"}));
}

TEST_F(RoutingTest, TappingAFieldFocusesItAndPressingElsewhereEndsTheEdit) {
    GameObject* go = MakeRect(world, *canvas, "LevelInput", At(100, 500, 400, 100));
    auto* field = go->AddComponent<engine::InputField>();
    field->contentType = engine::InputContentType::IntegerNumber;
    std::vector<std::string> events;
    field->onEndEdit.Add({field, nullptr}, [&](const std::string& t) { events.push_back("end " + t); });
    Button* load = MakeButton(*canvas, "LoadLevel", At(600, 500, 200, 100));
    // Reads the text when the click runs, so the entry shows what the field held after the edit
    // had ended.
    load->onClick.Add({&events, nullptr}, [&] { events.push_back("load " + field->text()); });
    engine::UiSystem& ui = engine::UiSystem::Of(world);

    // Without a focused field the text goes nowhere and the call returns false.
    EXPECT_FALSE(ui.TypeText("3"));
    TapAt({200, 550});
    ASSERT_EQ(ui.focusedField(), field);
    EXPECT_TRUE(ui.TypeText("3"));
    TapAt({700, 550});  // the edit ends on the press, before the button's click
    // The order matters to code like this load handler, which relies on the field's edit being
    // finished when the click arrives.
    EXPECT_EQ(events, (std::vector<std::string>{"end 3", "load 3"}));
    EXPECT_EQ(ui.focusedField(), nullptr);

    TapAt({200, 550});
    TapAt({900, 1500});  // the screen: the edit ends too
    // Nothing was typed this time, yet the event fires again with the text kept from the first
    // edit. With the earlier end and load that makes three events.
    EXPECT_EQ(events.back(), "end 3");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_FALSE(field->isFocused());
}

}  // namespace
}  // namespace uitest
