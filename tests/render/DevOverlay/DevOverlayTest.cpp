// The developer inspector edits fields through ApplyFieldText; these tests need no window or ImGui frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/DevOverlay.h"
#include "app/Game.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldListing.h"
#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"

namespace skycrowd::app {
namespace {

// Edits component fields through text and reads them back through Inspect, so the two must agree
// on field names and on how values are written. A table of single edits runs against a small
// component with one field of each kind, and each case starts from a new world. A second test
// starts the real game headless and writes every editable value back as it is shown. The last one
// feeds frame times to the frame counter. The enum's values leave a gap on purpose: 2 lies between
// them but names no member, so it must be refused.
enum class Mood { Calm = 0, Angry = 3 };

struct Leg {
    float speed = 1.0f;
    void Reflect(engine::Fields& f) { f.Field("speed", speed); }
};

// The default values are part of the test: a refused edit must still show them, so "4.5" for count
// has to leave 2. Changing a default means changing the matching rows of kCases.
class Probe : public engine::Component {
  public:
    ENGINE_COMPONENT(Probe)
    bool flag = false;
    int count = 2;
    float size = 0.5f;
    std::string label = "a";
    engine::Vec2 v2{1, 2};
    engine::Vec3 v3{1, 2, 3};
    engine::Vec4 color{1, 1, 1, 1};
    Mood mood = Mood::Calm;
    Leg leg;
    // Two elements, so that legs[1] exists and the list itself shows as "2 items".
    std::vector<Leg> legs{Leg{}, Leg{}};
    engine::Ref<engine::GameObject> target;
    std::vector<float> floats{1, 2};

    // The names given here are the ones the table uses. Fields of nested records get a path, such
    // as leg.speed or legs[1].speed.
    void Reflect(engine::Fields& f) override {
        f.Field("flag", flag);
        f.Field("count", count);
        f.Field("size", size);
        f.Field("label", label);
        f.Field("v2", v2);
        f.Field("v3", v3);
        f.Field("color", color);
        f.Enum("mood", mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
        f.Record("leg", leg);
        f.Records("legs", legs);
        f.Field("target", target);
        f.Field("floats", floats);
    }
};

// The text for a missing name is what the nosuch row expects, so an unknown field goes through the
// same comparison as the others.
std::string Shown(engine::Component& c, const std::string& name) {
    for (const engine::InspectedField& f : engine::Inspect(c))
        if (f.name == name) return f.value;
    return "<no field>";
}

struct EditCase {
    const char* field;
    const char* text;
    bool ok;
    const char* shown;  // the inspector's text afterwards (the old value when refused)
};

// Rules the rows pin down: spaces around a number and a leading plus are accepted, but a fraction,
// an empty text or a value too big for int is refused for count. A vector takes plain or bracketed
// numbers, but exactly as many as it has components. Lists and references are shown but cannot be
// edited.
const EditCase kCases[] = {
    {"flag", "true", true, "true"},
    {"flag", "1", true, "true"},
    {"flag", "yes", false, "false"},
    {"count", "42", true, "42"},
    {"count", " -7 ", true, "-7"},
    {"count", "+5", true, "5"},
    {"count", "4.5", false, "2"},
    {"count", "", false, "2"},
    {"count", "99999999999", false, "2"},
    {"size", "2.25", true, "2.25"},
    {"size", "1e3", true, "1000.0"},
    {"size", "nan", false, "0.5"},
    {"size", "1 2", false, "0.5"},
    {"label", "hello world", true, "hello world"},
    {"label", "", true, ""},
    {"v2", "3 4", true, "[3.0,4.0]"},
    {"v3", "[1.5, -2, 3]", true, "[1.5,-2.0,3.0]"},
    {"v3", "1 2", false, "[1.0,2.0,3.0]"},
    {"v3", "1 2 x", false, "[1.0,2.0,3.0]"},
    {"color", "0 0.5 1 1", true, "[0.0,0.5,1.0,1.0]"},
    {"mood", "Angry", true, "Angry"},
    {"mood", "3", true, "Angry"},
    {"mood", "2", false, "Calm"},
    {"mood", "Sad", false, "Calm"},
    {"leg.speed", "7", true, "7.0"},
    {"legs[1].speed", "9.5", true, "9.5"},
    {"legs", "3", false, "2 items"},
    {"target", "Probe", false, "none"},
    {"floats", "1 2", false, "[1.0,2.0]"},
    {"nosuch", "1", false, "<no field>"},
};

class ApplyFieldTextTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ApplyFieldTextTest, SetsTheNamedFieldOrLeavesItAlone) {
    const EditCase& c = GetParam();
    engine::World world;
    engine::Scene* scene = world.scenes().CreateScene("test");
    Probe* probe = world.CreateObject("probe", scene)->AddComponent<Probe>();
    // Taken before the edit, so that side effects on other fields can be seen afterwards.
    const std::vector<engine::InspectedField> before = engine::Inspect(*probe);

    std::string error;
    EXPECT_EQ(ApplyFieldText(*probe, c.field, c.text, error), c.ok) << error;
    // The message must be empty exactly when the edit is accepted, so callers may rely on either
    // sign.
    EXPECT_EQ(c.ok, error.empty()) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.field), std::string::npos) << "the message names the field: " << error;
    }
    EXPECT_EQ(Shown(*probe, c.field), c.shown);
    // No other field moved.
    const std::vector<engine::InspectedField> after = engine::Inspect(*probe);
    // Has to be an ASSERT, because the loop below indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i].name != c.field) {
            EXPECT_EQ(after[i].value, before[i].value) << after[i].name;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyFieldTextTest, ::testing::ValuesIn(kCases));

// Every editable row the inspector shows for the real content, written back as shown, is taken and
// changes nothing: the inspector's names and texts and the editor's agree for every component type.
TEST(ApplyFieldTextContent, EveryShownValueOfTheGameWritesBackUnchanged) {
    engine::Log::SetStderr(false);
    // The process id keeps test processes that run at the same time out of each other's save
    // directory.
    const std::string saveDir =
        (std::filesystem::temp_directory_path() / ("devoverlay-test-" + std::to_string(::getpid()))).string();
    {
        Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = saveDir;
        Game game;
        std::string error;
        ASSERT_TRUE(game.Start(o, error)) << error;
        // Half a second of game time, so the components hold values from play and not just those
        // loaded.
        for (int i = 0; i < 30; ++i) game.Step(1.0f / 60.0f);
        ASSERT_GE(game.world().scenes().sceneCount(), 2) << "a level is loaded beside the persistent scene";

        const std::vector<std::string> editable = {"bool", "int",  "float", "string",
                                                   "vec2", "vec3", "vec4",  "enum"};
        int written = 0;
        // An ASSERT that fails in here leaves only this call of the lambda, not the test.
        game.world().ForEachObject([&](engine::GameObject& go) {
            for (const auto& component : go.components()) {
                engine::Component& c = *component;
                const std::vector<engine::InspectedField> before = engine::Inspect(c);
                for (const engine::InspectedField& f : before) {
                    if (std::find(editable.begin(), editable.end(), f.kind) == editable.end()) continue;
                    std::string why;
                    EXPECT_TRUE(ApplyFieldText(c, f.name, f.value, why))
                        << go.name() << "/" << c.TypeName() << "." << f.name << ": " << why;
                    ++written;
                }
                const std::vector<engine::InspectedField> after = engine::Inspect(c);
                ASSERT_EQ(after.size(), before.size());
                // Compares all rows, including the kinds that were skipped, so a write that
                // disturbs a neighbouring field is caught too.
                for (std::size_t i = 0; i < after.size(); ++i)
                    EXPECT_EQ(after[i].value, before[i].value)
                        << go.name() << "/" << c.TypeName() << "." << after[i].name;
            }
        });
        // Without a lower bound the test would pass even if the walk found nothing to write.
        EXPECT_GT(written, 500);
    }
    // The block above has ended, so the game is already destroyed when its save directory goes.
    std::filesystem::remove_all(saveDir);
    engine::Log::SetStderr(true);
}

TEST(FrameCounterTest, ShowsTheFramesOfEachFullSecond) {
    FrameCounter counter;
    for (int i = 0; i < 59; ++i) counter.Tick(1.0f / 60.0f);
    EXPECT_EQ(counter.shown(), 0) << "nothing before the first second is full";
    counter.Tick(1.0f / 60.0f);
    // Sixty float steps of 1/60 may fall just short of one second: then the 61st frame completes it.
    if (counter.shown() == 0) counter.Tick(1.0f / 60.0f);
    EXPECT_TRUE(counter.shown() == 60 || counter.shown() == 61) << counter.shown();
    // Thirty frames of 1/30 fill one second, so the figure must fall from about 60 to about 30. A
    // count that never restarted would give about 90.
    for (int i = 0; i < 30; ++i) counter.Tick(1.0f / 30.0f);
    EXPECT_TRUE(counter.shown() == 30 || counter.shown() == 31) << counter.shown();
    // If the -5 were added to the elapsed time, the ten ticks of 0.1 that follow would only bring
    // it to about -4, and the old figure of about 30 would still be showing.
    counter.Tick(-5.0f);  // a negative frame time counts as none
    for (int i = 0; i < 9; ++i) counter.Tick(0.1f);
    counter.Tick(0.1f);
    EXPECT_TRUE(counter.shown() == 11 || counter.shown() == 10) << counter.shown();
}

}  // namespace
}  // namespace skycrowd::app
