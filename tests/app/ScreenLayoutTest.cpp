// The screen layer of the shipped game at the phone shapes it must fit, looked at as a player would: what
// is drawn where, with the game's own font measuring the text.
#include <gtest/gtest.h>

#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "crowd/CrowdHart.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/input/Screen.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/BossHP.h"
#include "level/MultiplierGate.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StickmanMergeController.h"
#include "ui/CrowdCounter.h"
#include "ui/LevelUI.h"
#include "ui/MenuUI.h"

namespace {

namespace fs = std::filesystem;
using engine::UiRect;

struct Shape {
    const char* name;
    int width, height;
};

std::string Show(const UiRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

bool Overlap(const UiRect& a, const UiRect& b) {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const UiRect& inner, const UiRect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// WCAG's relative luminance and contrast ratio.
float Luminance(engine::Color c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(engine::Color a, engine::Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
engine::Color Over(engine::Color top, engine::Color under) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a),
            1.0f};
}

// The window's font, opened at the size the renderer rasterises at (its text is scaled from that).
class Font {
  public:
    static constexpr int kPixelSize = 64;
    Font() {
        if (TTF_Init() != 0) return;
        for (const char* path : {SKYCROWD_CONTENT "/fonts/DejaVuSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
            if (!font_ && fs::exists(path)) font_ = TTF_OpenFont(path, kPixelSize);
    }
    ~Font() {
        if (font_) TTF_CloseFont(font_);
        TTF_Quit();
    }
    bool ok() const { return font_ != nullptr; }
    // Widest line and line count, at kPixelSize, as the renderer lays them out (advances summed).
    std::pair<float, int> Measure(const std::string& text) const {
        float widest = 0;
        int lines = 0;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            int w = 0, h = 0;
            TTF_SizeUTF8(font_, line.c_str(), &w, &h);
            widest = std::max(widest, float(w));
            ++lines;
        }
        return {widest, std::max(lines, 1)};
    }
    float lineHeight() const { return float(TTF_FontLineSkip(font_)); }

  private:
    TTF_Font* font_ = nullptr;
};

// The part of a label's rectangle its letters cover, placed as the renderer places them.
UiRect Ink(const Font& font, engine::Text& text) {
    auto* rt = text.gameObject().GetComponent<engine::RectTransform>();
    const UiRect r = rt->ScreenRect();
    // Pixels per canvas unit from the drawn rectangle, as the renderer takes them (the canvas's scale, the
    // object's own, and in the world the distance to the camera).
    const engine::Canvas* canvas = text.gameObject().GetComponentInParent<engine::Canvas>();
    const float perUnit = rt->size().y > 0 ? r.height / rt->size().y : canvas ? canvas->scaleFactor() : 1.0f;
    const float pixels = std::min(float(text.fontSize) * perUnit, r.height * 1.1f);
    const float k = pixels / float(Font::kPixelSize);
    const auto [widest, lines] = font.Measure(text.text());
    const float w = widest * k, h = font.lineHeight() * k * float(lines);
    const int align = int(text.alignment), col = align % 3, row = align / 3;
    const float x = col == 0 ? r.x : col == 1 ? r.center().x - w * 0.5f : r.x + r.width - w;
    const float top = row == 0 ? r.y + r.height : row == 1 ? r.center().y + h * 0.5f : r.y + h;
    return {x, top - h, w, h};
}

class ScreenLayout : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        dir_ = fs::temp_directory_path() /
               ("skycrowd-layout-" + std::to_string(::getpid()) + "-" + std::string(GetParam().name));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        game_.reset();
        engine::Screen::SetSize(540, 960);
        fs::remove_all(dir_);
        engine::Log::SetStderr(true);
    }

    // Starts the shipped game on the saved level `level` (zero-based) with `coins` and `units` level-0
    // units on the board, and plays until the level is in view.
    void Start(int level, int coins, bool tutorialShown, int units = 1) {
        nlohmann::json cells = nlohmann::json::array();
        for (int i = 0; i < 9; ++i) cells.push_back({{"Value", i < units ? 0 : -1}});
        const std::string doc = nlohmann::json{{"Game",
                                                {{"Level", {{"Value", level}}},
                                                 {"Coins", {{"Value", coins}}},
                                                 {"StickmansBought", {{"Value", units}}},
                                                 {"TutorialShown", {{"Value", tutorialShown}}},
                                                 {"SecondStickmanBought", {{"Value", tutorialShown}}}}},
                                               {"MergeData", {{"SkinsIndexes", cells}}}}
                                    .dump();
        {
            std::string error;
            auto store = engine::KeyValueStore::Open((dir_ / "skycrowd.db").string(), error);
            ASSERT_TRUE(store && store->SetString("Data", doc)) << error;
        }
        engine::Screen::SetSize(GetParam().width, GetParam().height);
        skycrowd::app::Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = dir_.string();
        o.seed = 1;
        game_ = std::make_unique<skycrowd::app::Game>();
        std::string error;
        ASSERT_TRUE(game_->Start(o, error)) << error;
        for (int i = 0; i < 600 && !skycrowd::GameC::isGameActive; ++i) Step();
        ASSERT_TRUE(skycrowd::GameC::isGameActive);
        Seconds(0.6f);  // the overlay has faded
    }
    void Step() { game_->Step(1.0f / 60.0f); }
    void Seconds(float s) {
        for (int i = 0; i < int(s * 60.0f + 0.5f); ++i) Step();
    }
    engine::World& world() { return game_->world(); }
    engine::UiSystem& ui() { return engine::UiSystem::Of(world()); }
    UiRect Screen() const { return {0, 0, float(GetParam().width), float(GetParam().height)}; }
    UiRect RectOf(const std::string& name) {
        engine::GameObject* go = ui().FindElement(name);
        EXPECT_NE(go, nullptr) << name;
        auto* rt = go ? go->GetComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->ScreenRect() : UiRect{};
    }
    engine::Text* TextOf(const std::string& name) {
        engine::GameObject* go = ui().FindElement(name);
        return go ? go->GetComponent<engine::Text>() : nullptr;
    }

    // Every label drawn on the screen's own layer: its letters inside its box and on the screen.
    void ExpectEveryLabelFits(const Font& font, const std::string& state) {
        for (const engine::UiDrawItem& item : ui().DrawList()) {
            if (item.kind != engine::UiDrawItem::Kind::Text || item.color.a <= 0.01f) continue;
            const auto* canvas = item.component->gameObject().GetComponentInParent<engine::Canvas>();
            if (!canvas || canvas->effectiveRenderMode() != engine::RenderMode::ScreenSpaceOverlay) continue;
            auto* text = const_cast<engine::Text*>(static_cast<const engine::Text*>(item.component));
            if (text->text().empty()) continue;
            const UiRect ink = Ink(font, *text);
            const std::string what = state + ": '" + text->text() + "' " + Show(ink);
            EXPECT_TRUE(Inside(ink, item.rect, 1.0f)) << what << " runs out of its box " << Show(item.rect);
            EXPECT_TRUE(Inside(ink, Screen(), 0.0f)) << what << " runs off the screen";
        }
    }

    // Every control that takes taps, against the worst backdrop behind it (white or black): its label or
    // icon at 4.5:1 or more against what it is drawn on.
    void ExpectControlsReadable(const std::string& state) {
        const std::vector<engine::UiDrawItem> items = ui().DrawList();
        int looked = 0;
        for (std::size_t at = 0; at < items.size(); ++at) {
            const engine::UiDrawItem& own = items[at];
            auto* button = own.component->gameObject().GetComponent<engine::Button>();
            if (!button || own.kind != engine::UiDrawItem::Kind::Image || !button->IsInteractable()) continue;
            // Under a screen drawn over it (the end screens' backs) a control is not there to be read.
            bool covered = false;
            for (std::size_t above = at + 1; above < items.size() && !covered; ++above)
                covered = items[above].color.a >= 0.5f && Inside(own.rect, items[above].rect, 0.0f) &&
                          !items[above].component->gameObject().transform().IsChildOf(
                              own.component->gameObject().transform());
            if (covered) continue;
            const auto* image = static_cast<const engine::Image*>(own.component);
            const bool panel = image->sprite.empty() || image->sprite == "rounded";
            std::vector<engine::Color> inks;
            if (!panel) inks.push_back(own.color);  // the control is its own icon
            for (const engine::UiDrawItem& child : items)
                if (&child.component->gameObject() != &own.component->gameObject() &&
                    child.component->gameObject().transform().IsChildOf(
                        own.component->gameObject().transform())) {
                    if (child.kind == engine::UiDrawItem::Kind::Text)
                        inks.push_back(child.color);
                    else if (auto* icon = static_cast<const engine::Image*>(child.component);
                             !icon->sprite.empty() && icon->sprite != "rounded")
                        inks.push_back(child.color);
                }
            // A toggle of the closed settings panel takes taps but shows nothing.
            const bool shown =
                own.color.a > 0.01f ||
                std::any_of(inks.begin(), inks.end(), [](engine::Color c) { return c.a > 0.01f; });
            if (!shown) continue;
            for (const engine::Color backdrop : {engine::Color(1, 1, 1, 1), engine::Color(0, 0, 0, 1)}) {
                const engine::Color behind = panel ? Over(own.color, backdrop) : backdrop;
                for (const engine::Color ink : inks) {
                    const float ratio = Contrast(Over(ink, behind), behind);
                    EXPECT_GE(ratio, 4.5f)
                        << state << ": '" << own.component->gameObject().name() << "' reads at " << ratio
                        << ":1 over a " << (backdrop.r > 0.5f ? "white" : "black") << " backdrop";
                }
            }
            ++looked;
        }
        EXPECT_GT(looked, 0) << state << ": no control was looked at";
    }

    fs::path dir_;
    std::unique_ptr<skycrowd::app::Game> game_;
};

// The in-level screen: the level label, the restart and settings controls and the coin box keep apart
// and on the screen, with the longest level number and a large coin total.
TEST_P(ScreenLayout, HudLabelsAndControlsKeepApartAndOnTheScreen) {
    Font font;
    if (!font.ok()) GTEST_SKIP() << "the game's font is not installed";
    Start(0, 0, true);
    skycrowd::LevelUI* level = world().FindObjectOfType<skycrowd::LevelUI>();
    ASSERT_NE(level, nullptr);
    level->SetLevel(29);  // "Level 30"
    if (engine::Text* coins = TextOf("coins-text")) coins->SetText("9999");
    struct Part {
        std::string what;
        UiRect r;
    };
    std::vector<Part> parts = {{"restart", RectOf("RestartButton")},
                               {"settings", RectOf("SettingsButton")},
                               {"coin box", RectOf("CoinUI")}};
    ASSERT_NE(TextOf("level-label"), nullptr);
    parts.push_back({"'" + TextOf("level-label")->text() + "'", Ink(font, *TextOf("level-label"))});
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(Inside(parts[i].r, Screen(), 0.0f))
            << parts[i].what << " " << Show(parts[i].r) << " off the screen";
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(Overlap(parts[i].r, parts[j].r))
                << parts[i].what << " " << Show(parts[i].r) << " overlaps " << parts[j].what << " "
                << Show(parts[j].r);
    }
    // The total sits beside the coin icon, inside the box.
    const UiRect total = Ink(font, *TextOf("coins-text"));
    EXPECT_TRUE(Inside(total, RectOf("CoinUI"), 1.0f)) << Show(total);
    EXPECT_FALSE(Overlap(total, RectOf("CoinIcon")))
        << Show(total) << " over the coin icon " << Show(RectOf("CoinIcon"));
    ExpectEveryLabelFits(font, "start of level 1");
    ExpectControlsReadable("start of level 1");
    // The settings panel open: its toggles readable too.
    ASSERT_TRUE(ui().Tap("SettingsButton"));
    Seconds(0.4f);
    ExpectControlsReadable("settings open");
}

// The merge tutorial of level 2: its text wraps inside its card, the card stays on the screen and leaves
// the units it speaks of in sight.
TEST_P(ScreenLayout, MergeTutorialFitsItsCardAndLeavesTheUnitsInSight) {
    Font font;
    if (!font.ok()) GTEST_SKIP() << "the game's font is not installed";
    Start(1, 10, false);
    Seconds(0.2f);
    ASSERT_TRUE(ui().Tap("ButtonBuyUnit"));
    Seconds(0.5f);
    engine::GameObject* card = ui().FindElement("Card");
    ASSERT_TRUE(card && card->activeInHierarchy()) << "the tutorial's card is not shown";
    const UiRect cardRect = RectOf("Card");
    EXPECT_TRUE(Inside(cardRect, Screen(), 0.0f)) << Show(cardRect);
    engine::Text* text = TextOf("merge-tutorial-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().find("same size"), std::string::npos)
        << "merged units differ by colour, not by size";
    EXPECT_TRUE(Inside(Ink(font, *text), cardRect, 0.0f)) << Show(Ink(font, *text)) << " outside the card";
    EXPECT_TRUE(Inside(RectOf("ButtonGotIt"), cardRect, 0.0f));
    ExpectEveryLabelFits(font, "merge tutorial");
    ExpectControlsReadable("merge tutorial");

    // The two units on the board, head to foot, are not under the card.
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    int units = 0;
    world().ForEachObject([&](engine::GameObject& go) {
        auto* plate = go.GetComponent<skycrowd::MergePlate>();
        if (!plate || !plate->CurrentStickman()) return;
        ++units;
        const engine::Vec3 foot = plate->CurrentStickman()->transform().position();
        for (const float up : {0.0f, 0.9f, 1.8f}) {
            const engine::Vec3 p = camera->WorldToScreenPoint(foot + engine::Vec3(0, up, 0));
            EXPECT_FALSE(cardRect.Contains({p.x, p.y}))
                << "a unit at (" << p.x << ", " << p.y << ") is under the card " << Show(cardRect);
        }
    });
    EXPECT_EQ(units, 2);
}

// The end screens: titles and rewards fit, the buttons read.
TEST_P(ScreenLayout, EndScreensFitAndTheirButtonsRead) {
    Font font;
    if (!font.ok()) GTEST_SKIP() << "the game's font is not installed";
    Start(9, 0, true);
    skycrowd::GameC::Instance()->LevelEnd(false);
    Seconds(float(skycrowd::MenuUI::kLoseScreenDelay) + 0.5f);
    ASSERT_TRUE(ui().FindElement("RetryButton")) << "no lose screen";
    ExpectEveryLabelFits(font, "lose screen");
    ExpectControlsReadable("lose screen");
    ASSERT_TRUE(ui().Tap("RetryButton"));
    Seconds(1.0f);
    ASSERT_TRUE(skycrowd::GameC::isGameActive);
    skycrowd::GameC::Instance()->LevelEnd(true);
    Seconds(float(skycrowd::MenuUI::kCoinsBeforeWinMax) + 0.5f);
    ASSERT_TRUE(ui().FindElement("ContinueButton")) << "no win screen";
    ExpectEveryLabelFits(font, "win screen");
    ExpectControlsReadable("win screen");
}

// In flight, the labels of the next row of gates are on the screen and clear of the HUD from the moment
// the crowd passes the row before (or takes off) until it is too close to change its height for them.
TEST_P(ScreenLayout, NextRowsGateLabelsAreInSightWhileTheCrowdCanSteerToThem) {
    // The crowd climbs or dives a few units in the last second before a row; closer than this the choice
    // is made.
    constexpr float kDecidedWithin = 12.0f;
    Font font;
    if (!font.ok()) GTEST_SKIP() << "the game's font is not installed";
    for (const int level : {0, 4}) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        game_.reset();
        Start(level, 0, true);
        skycrowd::app::Bot bot(world(), 1);
        std::vector<engine::Ref<skycrowd::MultiplierGate>> gates;
        world().ForEachObject([&](engine::GameObject& go) {
            if (auto* g = go.GetComponent<skycrowd::MultiplierGate>()) gates.emplace_back(g);
        });
        ASSERT_FALSE(gates.empty());
        std::vector<UiRect> hud = {RectOf("RestartButton"), RectOf("SettingsButton"), RectOf("CoinUI"),
                                   RectOf("level-label")};
        int looked = 0, faults = 0;
        bool hintLooked = false;
        for (int frame = 0; frame < 60 * 120 && !bot.done(); ++frame) {
            bot.BeforeStep();
            Step();
            // The steering hint of the run-up, once it is fully shown: its text fits as every other.
            if (!hintLooked)
                if (engine::GameObject* hint = ui().FindElement("fly-hint-text"))
                    for (const engine::UiDrawItem& item : ui().DrawList())
                        if (!hintLooked && &item.component->gameObject() == hint && item.color.a > 0.9f) {
                            ExpectEveryLabelFits(font, "run-up");
                            hintLooked = true;
                        }
            skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
            skycrowd::Stickman* front = crowd ? crowd->FirstZStickman() : nullptr;
            skycrowd::SlideController* slide = world().FindObjectOfType<skycrowd::SlideController>();
            if (!front || !slide || !slide->CanControl()) continue;
            const float z = front->transform().position().z;
            float rowZ = 1e9f;
            for (auto& g : gates)
                if (g && !g->Collected() && g->transform().position().z > z + kDecidedWithin)
                    rowZ = std::min(rowZ, g->transform().position().z);
            // The crowd's count, which the choice weighs against the gates, is in sight as well.
            // (Once it has come down from where it waits above the crowd to the unit it follows.)
            auto* counter = world().FindObjectOfType<skycrowd::CrowdCounter>();
            engine::GameObject* followed = counter ? counter->target.get() : nullptr;
            if (followed &&
                glm::distance(counter->transform().position(), followed->transform().position()) < 1.0f)
                if (engine::Text* t = counter->counterText.get(); t && t->color().a > 0.9f)
                    if (const UiRect ink = Ink(font, *t); !Inside(ink, Screen(), 0.0f) && faults++ < 4)
                        ADD_FAILURE() << "the crowd's count '" << t->text() << "' at " << Show(ink)
                                      << " is off the screen";
            if (rowZ > 1e8f) continue;
            for (auto& g : gates) {
                if (!g || std::abs(g->transform().position().z - rowZ) > 4.0f) continue;
                engine::Text* label = g->Text.get();
                auto* rt = label ? label->gameObject().GetComponent<engine::RectTransform>() : nullptr;
                if (!rt || !label->gameObject().activeInHierarchy()) continue;
                const UiRect r = rt->ScreenRect();
                ++looked;
                bool bad = !Inside(r, Screen(), 0.0f);
                for (const UiRect& h : hud) bad = bad || Overlap(r, h);
                if (bad && faults++ < 4)
                    ADD_FAILURE() << "'" << label->text() << "' of '" << g->gameObject().name() << "' at "
                                  << Show(r) << " is off the screen or under the HUD, "
                                  << g->transform().position().z - z << " units ahead";
            }
        }
        EXPECT_EQ(faults, 0) << "frames with a label of the next row out of sight";
        EXPECT_GT(looked, 60) << "the next row was hardly looked at";
        EXPECT_TRUE(hintLooked) << "the steering hint was never shown";
    }
}

// Through the boss fight the crowd's count is read whole on the screen, clear of the boss's bar, from the
// smallest crowd to the full one (the widest ring round the boss and the largest label).
TEST_P(ScreenLayout, CrowdsCountIsOnTheScreenThroughTheBossFight) {
    Font font;
    if (!font.ok()) GTEST_SKIP() << "the game's font is not installed";
    for (const int units : {1, 9}) {
        SCOPED_TRACE(std::to_string(units) + " units");
        game_.reset();
        bool fight = false;
        const int sink = engine::Trace::AddSink([&](const nlohmann::json& line) {
            if (line["event"] == "OnBossfightStarted") fight = true;
        });
        Start(0, 0, true, units);
        skycrowd::app::Bot bot(world(), 1);
        int looked = 0, faults = 0, fightFrames = 0;
        for (int frame = 0; frame < 60 * 120 && !bot.done(); ++frame) {
            bot.BeforeStep();
            Step();
            if (!fight || !skycrowd::GameC::isGameActive) continue;
            // The label's moment to come from where the crowd landed, under the camera, to a unit in sight.
            if (++fightFrames < 30) continue;
            auto* counter = world().FindObjectOfType<skycrowd::CrowdCounter>();
            engine::Text* t = counter ? counter->counterText.get() : nullptr;
            skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
            if (!t || !crowd || crowd->Count() == 0) continue;
            ++looked;
            const UiRect ink = Ink(font, *t);
            std::string fault;
            if (t->color().a < 0.9f)
                fault = "is not shown";
            else if (ink.width <= 0 || !Inside(ink, Screen(), 0.0f))
                fault = "is off the screen";
            if (skycrowd::Boss* boss = skycrowd::Boss::Instance())
                if (auto* hp = boss->gameObject().GetComponentInChildren<skycrowd::BossHP>();
                    hp && hp->gameObject().activeInHierarchy() && hp->slider)
                    if (auto* rt = hp->slider->gameObject().GetComponent<engine::RectTransform>();
                        rt && fault.empty() && Overlap(ink, rt->ScreenRect()))
                        fault = "is over the boss's bar " + Show(rt->ScreenRect());
            if (!fault.empty() && faults++ < 4)
                ADD_FAILURE() << "the crowd's count '" << t->text() << "' at " << Show(ink) << " " << fault
                              << ", " << fightFrames << " frames into the fight";
        }
        engine::Trace::RemoveSink(sink);
        EXPECT_TRUE(fight) << "no boss fight";
        EXPECT_GT(looked, 60) << "the count was hardly looked at in the fight";
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenLayout,
                         ::testing::Values(Shape{"Phone9x16", 540, 960}, Shape{"Phone19p5x9", 540, 1170},
                                           Shape{"Phone20x9", 540, 1200},
                                           Shape{"Phone20x9Large", 1080, 2400}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
