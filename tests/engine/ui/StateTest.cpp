// State of the UI components: alpha through nested canvas groups (and into the draw list), slider
// clamping, input field text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using engine::CanvasGroup;
using engine::Color;

// Groups sit on the screen and the panel but not on the icon, so the icon's alpha comes from its
// ancestors alone. One tree serves every case, with its two groups rewritten each time round.
TEST(CanvasGroupTest, AlphaMultipliesThroughNestedGroups) {
    engine::World world;
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* screen = MakeRect(world, *canvas, "Screen", {});
    engine::GameObject* panel = MakeRect(world, *screen, "Panel", {});
    engine::GameObject* icon = MakeRect(world, *panel, "Icon", {});
    auto* image = icon->AddComponent<engine::Image>();
    image->SetColor(Color(1, 0, 0, 0.5f));
    auto* outer = screen->AddComponent<CanvasGroup>();
    auto* inner = panel->AddComponent<CanvasGroup>();

    struct Case {
        float outer, inner;
        bool innerEnabled;
        float want;
    };
    // Each factor is clamped to 0..1 before multiplying: 2.0 and 0.8 give 1 × 0.8 = 0.8, whereas
    // clamping the product 1.6 would give 1. A group at -1 counts as 0 and hides the icon. A
    // disabled group drops out, so 0.5 and 0.5 give 0.5 instead of 0.25.
    const Case cases[] = {
        {1.0f, 1.0f, true, 1.0f},  {0.5f, 0.5f, true, 0.25f}, {0.5f, 0.5f, false, 0.5f},
        {0.0f, 1.0f, true, 0.0f},  {2.0f, 0.8f, true, 0.8f},  // clamped to 1 × 0.8
        {0.5f, -1.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        outer->alpha = c.outer;
        inner->alpha = c.inner;
        // Set in every case because the third one leaves the inner group disabled, which would
        // otherwise carry over into the cases after it.
        inner->SetEnabled(c.innerEnabled);
        const std::string what = "outer " + std::to_string(c.outer) + " inner " + std::to_string(c.inner) +
                                 (c.innerEnabled ? "" : " (disabled)");
        EXPECT_NEAR(CanvasGroup::AlphaAt(*icon), c.want, 1e-6f) << what;
        // The screen lies above the inner group, so only the outer alpha may count here: an
        // object's own group applies to it, a descendant's does not.
        EXPECT_NEAR(CanvasGroup::AlphaAt(*screen), engine::Clamp01(c.outer), 1e-6f) << what;

        // What gets drawn carries the image's own alpha times the groups'; a fully faded one is not drawn.
        const auto items = engine::UiSystem::Of(world).DrawList();
        // Points into items, so it is valid only while this iteration's copy of the list lives.
        const engine::UiDrawItem* drawn = nullptr;
        for (const auto& item : items)
            if (item.component == image) drawn = &item;
        if (c.want == 0.0f) {
            EXPECT_EQ(drawn, nullptr) << what;
        } else {
            ASSERT_NE(drawn, nullptr) << what;
            // With want 0.25 the drawn alpha is 0.5 × 0.25 = 0.125. Red stays at 1 because fading
            // scales the alpha channel alone.
            EXPECT_NEAR(drawn->color.a, 0.5f * c.want, 1e-6f) << what;
            EXPECT_EQ(drawn->color.r, 1.0f) << what;
        }
    }
}

// The groups sit at the two ends of the chain canvas, panel, leaf, with none on the panel, so the
// lookup has to pass an object without a group and still combine both ends.
TEST(CanvasGroupTest, InteractableAndBlocksRaycastsNeedEveryGroup) {
    engine::World world;
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* panel = MakeRect(world, *canvas, "Panel", {});
    engine::GameObject* leaf = MakeRect(world, *panel, "Leaf", {});
    auto* upper = canvas->AddComponent<CanvasGroup>();
    auto* lower = leaf->AddComponent<CanvasGroup>();
    EXPECT_TRUE(CanvasGroup::InteractableAt(*leaf));
    upper->interactable = false;
    EXPECT_FALSE(CanvasGroup::InteractableAt(*leaf));
    // The two flags are independent: a group that turns off interaction still blocks raycasts.
    EXPECT_TRUE(CanvasGroup::BlocksRaycastsAt(*leaf));
    // Restored first, so that the lower group is the only one with a flag off in the checks below.
    upper->interactable = true;
    lower->blocksRaycasts = false;
    EXPECT_TRUE(CanvasGroup::InteractableAt(*leaf));
    EXPECT_FALSE(CanvasGroup::BlocksRaycastsAt(*leaf));
    // The group on the leaf has no say over its parent; the walk goes upwards only.
    EXPECT_TRUE(CanvasGroup::BlocksRaycastsAt(*panel));
}

// The canvas with sorting order 5 is created before the one with 0, so creation order alone would
// put its image first. Within the back canvas the image precedes the text because it is the
// earlier child.
TEST(DrawListTest, BackToFrontBySortingOrderThenHierarchy) {
    engine::World world;
    engine::GameObject* front = MakeCanvas(world, "Front", 5);
    engine::GameObject* back = MakeCanvas(world, "Back", 0);
    auto* top = MakeRect(world, *front, "Top", {})->AddComponent<engine::Image>();
    auto* first = MakeRect(world, *back, "First", {})->AddComponent<engine::Image>();
    auto* label = MakeRect(world, *back, "Label", {})->AddComponent<engine::Text>();
    label->SetText("12");
    const auto items = engine::UiSystem::Of(world).DrawList();
    std::vector<const engine::Component*> order;
    // Reduced to component pointers so that one comparison checks both the order and the number of
    // drawn items.
    for (const auto& item : items) order.push_back(item.component);
    EXPECT_EQ(order, (std::vector<const engine::Component*>{first, label, top}));
    EXPECT_EQ(items[1].kind, engine::UiDrawItem::Kind::Text);
}

// The steps share one slider, so each starts from the value and range the previous one left. The
// first three show that a new slider runs from 0 to 1.
TEST(SliderTest, ValueStaysWithinTheRange) {
    engine::World world;
    auto* slider = world.CreateObject("Bar")->AddComponent<engine::Slider>();
    std::vector<float> raised;
    // Subscribed before the first step so that the list holds every change from the start.
    slider->onValueChanged.Add({slider, nullptr}, [&](float v) { raised.push_back(v); });

    struct Step {
        enum { Value, Min, Max } what;
        float set;
        float wantValue;
    };
    // Setting 10 works only after the maximum is 10; with the initial maximum it would be cut to
    // 1. Once the minimum 6 exceeds the maximum 4, the two ends swap roles: 5 fits between them
    // and 7 is cut to 6.
    const Step steps[] = {
        {Step::Value, 0.5f, 0.5f}, {Step::Value, 2.0f, 1.0f},   {Step::Value, -3.0f, 0.0f},
        {Step::Max, 10.0f, 0.0f},  {Step::Value, 10.0f, 10.0f},  // the boss bar: max first, then value
        {Step::Max, 4.0f, 4.0f},                                 // a lower max pulls the value down
        {Step::Min, 6.0f, 4.0f},                                 // min above max: the range is [4, 6]
        {Step::Value, 5.0f, 5.0f}, {Step::Value, 7.0f, 6.0f},
    };
    // Nine steps give seven raises: raising the maximum to 10 leaves the value at 0, and moving
    // the minimum to 6 leaves it at 4.
    for (const Step& s : steps) {
        switch (s.what) {
            case Step::Value:
                slider->SetValue(s.set);
                break;
            case Step::Min:
                slider->SetMinValue(s.set);
                break;
            case Step::Max:
                slider->SetMaxValue(s.set);
                break;
        }
        EXPECT_FLOAT_EQ(slider->value(), s.wantValue) << "after setting " << s.set;
    }
    // Changes are raised once each; a set that leaves the value alone raises nothing.
    EXPECT_EQ(raised, (std::vector<float>{0.5f, 1.0f, 0.0f, 10.0f, 4.0f, 5.0f, 6.0f}));
}

TEST(InputFieldTest, TypedTextFollowsTheContentType) {
    engine::World world;
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* go = MakeRect(world, *canvas, "Field", {});
    auto* field = go->AddComponent<engine::InputField>();
    auto* label = MakeRect(world, *go, "Label", {})->AddComponent<engine::Text>();
    // This link is what makes the label follow the field, which the loop checks next to the
    // field's own text.
    field->textComponent = label;

    struct Case {
        engine::InputContentType type;
        const char* typed;
        const char* want;
    };
    // An integer field takes a sign only at the start: "-12a3" keeps its minus and loses the
    // letter, while "4-5+" loses both later signs. The standard type keeps letters and accents but
    // drops the line break.
    const Case cases[] = {
        {engine::InputContentType::IntegerNumber, "-12a3", "-123"},
        {engine::InputContentType::IntegerNumber, "4-5+", "45"},
        {engine::InputContentType::IntegerNumber, "+7", "+7"},
        {engine::InputContentType::Standard, "Level 3\n", "Level 3"},
        {engine::InputContentType::Standard, "née", "née"},
    };
    for (const Case& c : cases) {
        field->contentType = c.type;
        field->SetText("");
        field->AppendText("9");  // not focused: ignored
        EXPECT_EQ(field->text(), "") << c.typed;
        field->Select();
        // Typed text reaches a field through the UI system only while that field has focus, so the
        // case is pointless without it.
        ASSERT_TRUE(field->isFocused());
        EXPECT_TRUE(engine::UiSystem::Of(world).TypeText(c.typed));
        EXPECT_EQ(field->text(), c.want) << c.typed;
        EXPECT_EQ(label->text(), c.want) << c.typed;
        // Gives up the focus, which the next case needs for its AppendText to be ignored.
        field->EndEdit();
    }
    // Backspace removes whole characters, multi-byte ones included.
    field->Select();
    // The last case left "née" in the field and Select does not clear it. The first call removes
    // "e"; the second has to remove both UTF-8 bytes of "é", not just the last one.
    field->Backspace();
    EXPECT_EQ(field->text(), "né");
    field->Backspace();
    EXPECT_EQ(field->text(), "n");

    // Ending the edit raises onEndEdit once, with the text.
    std::vector<std::string> ended;
    // Added after the loop so that the EndEdit calls made there are not recorded.
    field->onEndEdit.Add({field, nullptr}, [&](const std::string& t) { ended.push_back(t); });
    field->EndEdit();
    field->EndEdit();
    EXPECT_EQ(ended, (std::vector<std::string>{"n"}));
    // With the edit ended no field has focus, and TypeText reports that nobody took the text.
    EXPECT_FALSE(engine::UiSystem::Of(world).TypeText("x"));
}

}  // namespace
}  // namespace uitest
