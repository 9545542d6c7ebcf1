// Level design in the running game, on a copy of the shipped content: the canonical form (--resave),
// writing edits back into scene files, picking, moving, undo/redo, live faults, restarting from unsaved
// edits, and reloading on changes on disk (--watch).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "app/editor/Editor.h"
#include "app/editor/FieldText.h"
#include "app/editor/MeshBox.h"
#include "app/editor/Resave.h"
#include "app/editor/Watch.h"
#include "engine/anim/Renderer.h"
#include "engine/camera/Camera.h"
#include "engine/content/Content.h"
#include "engine/content/SceneDocument.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "level/Floor.h"
#include "level/GateMover.h"
#include "level/MultiplierGate.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vec3;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Lines that differ between two texts of the same line count; -1 when the counts differ.
int ChangedLines(const std::string& a, const std::string& b) {
    const auto la = Lines(a), lb = Lines(b);
    if (la.size() != lb.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < la.size(); ++i) n += la[i] != lb[i];
    return n;
}

fs::path TempDir(const std::string& what) {
    return fs::temp_directory_path() / ("skycrowd-editor-" + std::to_string(::getpid()) + "-" + what + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

TEST(Resave, ShippedContentIsCanonicalByteForByte) {
    const fs::path dir = TempDir("resave");
    fs::remove_all(dir);
    fs::copy(SKYCROWD_CONTENT, dir, fs::copy_options::recursive);
    const skycrowd::app::ResaveResult r = skycrowd::app::ResaveContent(dir.string());
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    EXPECT_GE(r.files.size(), 10u);
    EXPECT_TRUE(r.rewritten.empty()) << r.rewritten.front() << " is not in the canonical form";
    for (const std::string& f : r.files)
        EXPECT_EQ(ReadText(dir / f), ReadText(fs::path(SKYCROWD_CONTENT) / f)) << f;
    fs::remove_all(dir);
}

TEST(Resave, RewritesOtherFormsAndRefusesBrokenContent) {
    const fs::path dir = TempDir("resave");
    fs::remove_all(dir);
    fs::copy(SKYCROWD_CONTENT, dir, fs::copy_options::recursive);
    const std::string shipped = ReadText(dir / "templates/gate.json");
    // The same document indented by two, with sorted keys: the writer gives back the shipped text's
    // values in the file's own (now sorted) order, in the canonical layout.
    std::ofstream(dir / "templates/gate.json") << nlohmann::json::parse(shipped).dump(2);
    // A template no scene names yet is rewritten too.
    std::ofstream(dir / "templates/spare.json") << R"({"object": {"id": "x", "name": "X"}})";
    skycrowd::app::ResaveResult r = skycrowd::app::ResaveContent(dir.string());
    ASSERT_EQ(r.rewritten, (std::vector<std::string>{"templates/gate.json", "templates/spare.json"}));
    EXPECT_EQ(ReadText(dir / "templates/spare.json"),
              "{\n \"object\": {\n  \"id\": \"x\",\n  \"name\": \"X\"\n }\n}\n");
    EXPECT_EQ(engine::CanonicalText(engine::OrderedJson::parse(nlohmann::json::parse(shipped).dump())),
              ReadText(dir / "templates/gate.json"));

    // A fault anywhere: nothing is written.
    const std::string level = ReadText(dir / "scenes/level2.json");
    std::ofstream(dir / "scenes/level1.json")
        << R"({"objects": [{"id": "x", "components": [{"type": "Nope"}]}]})";
    std::ofstream(dir / "scenes/level2.json") << nlohmann::json::parse(level).dump(2);
    r = skycrowd::app::ResaveContent(dir.string());
    ASSERT_FALSE(r.faults.empty());
    EXPECT_NE(r.faults.front().find("scenes/level1.json"), std::string::npos) << r.faults.front();
    EXPECT_EQ(ReadText(dir / "scenes/level2.json"), nlohmann::json::parse(level).dump(2));
    fs::remove_all(dir);
}

TEST(MergeValue, KeepsTheFormOfWhatDidNotChange) {
    using engine::OrderedJson;
    const OrderedJson old = OrderedJson::parse(R"({"b": 14.0, "a": [1, 2.5, 3], "c": 2})");
    nlohmann::json value = {{"a", {1.0, 2.5, 4.0f}}, {"b", 14.0f}, {"c", 0.1f}};
    EXPECT_EQ(engine::MergeValue(old, value).dump(), R"({"b":14.0,"a":[1,2.5,4],"c":0.1})");
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        root_ = TempDir("game");
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::copy(SKYCROWD_CONTENT, root_ / "content", fs::copy_options::recursive);
        options_.headless = true;
        options_.contentDir = (root_ / "content").string();
        options_.saveDir = (root_ / "save").string();
        game_ = std::make_unique<skycrowd::app::Game>();
        std::string error;
        ASSERT_TRUE(game_->Start(options_, error)) << error;
        editor_ = std::make_unique<skycrowd::app::Editor>(game_->world(), game_->content());
        editor_->SetMeshBounds(skycrowd::app::RendererMeshBounds());
        ASSERT_TRUE(StepUntilLevel());
        original_ = ReadText(root_ / "content/scenes/level1.json");
    }
    void TearDown() override {
        editor_.reset();
        game_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Steps until a level scene is loaded and open in the editor (a new one when `after` is given).
    bool StepUntilLevel(GameObject* after = nullptr) {
        engine::ObjectId old = after ? after->id() : engine::ObjectId{};
        for (int i = 0; i < 600; ++i) {
            game_->Step(1.0f / 60.0f);
            editor_->Update();
            if (editor_->ready() && (!after || !engine::Object::Find(old))) return true;
        }
        return false;
    }
    GameObject* Object(const std::string& id) const { return editor_->document().FindId(id); }
    template <class T>
    T* Get(const std::string& id) const {
        GameObject* go = Object(id);
        return go ? go->GetComponent<T>() : nullptr;
    }
    std::string Text() const { return editor_->document().Text(); }

    fs::path root_;
    skycrowd::app::Options options_;
    std::unique_ptr<skycrowd::app::Game> game_;
    std::unique_ptr<skycrowd::app::Editor> editor_;
    std::string original_;
};

TEST_F(EditorTest, OpenDocumentIsTheFileAsShipped) {
    EXPECT_EQ(editor_->document().path(), "scenes/level1.json");
    EXPECT_EQ(Text(), original_);
    EXPECT_FALSE(editor_->dirty());
    EXPECT_TRUE(editor_->faults().empty()) << editor_->faults().front().text;
}

TEST_F(EditorTest, OneFieldEditChangesOneLine) {
    struct Case {
        const char* id;
        const char* type;
        const char* field;
        const char* text;
        const char* line;  // the changed line as written
    } cases[] = {
        {"crowd", "Mover", "MaxY", "15", "     \"MaxY\": 15.0,"},  // a float keeps its 15.0 form
        {"crowd", "CrowdHart", "maxStickmansCount", "55", "     \"maxStickmansCount\": 55"},
        {"gate-1a", "MultiplierGate", "multiplier", "4",
         "     \"multiplier\": 4,"},  // an instance's override
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.field);
        const std::string before = Text();
        GameObject* go = Object(c.id);
        ASSERT_NE(go, nullptr);
        engine::Component* component = nullptr;
        for (auto& comp : go->components())
            if (std::string(comp->TypeName()) == c.type) component = comp.get();
        ASSERT_NE(component, nullptr);
        std::string error;
        ASSERT_TRUE(editor_->SetField(*component, c.field, c.text, error)) << error;
        EXPECT_EQ(ChangedLines(before, Text()), 1);
        EXPECT_NE(Text().find(std::string(c.line) + "\n"), std::string::npos) << Text();
    }
    std::string error;
    ASSERT_TRUE(editor_->Save(error)) << error;
    EXPECT_EQ(ReadText(root_ / "content/scenes/level1.json"), Text());
    EXPECT_EQ(ChangedLines(original_, Text()), 3);
    EXPECT_FALSE(editor_->dirty());
    // What save writes is canonical: --resave leaves it as it is.
    EXPECT_TRUE(skycrowd::app::ResaveContent((root_ / "content").string(), false).rewritten.empty());
}

// What is drawn is pushed to the renderer: an edit in the running game shows in the next picture.
TEST_F(EditorTest, EditsReachWhatIsDrawnAtOnce) {
    const auto proxy = [&](const char* id) {
        auto* r = Get<engine::Renderer>(id);
        EXPECT_NE(r, nullptr) << id;
        return r ? engine::Drawables::Of(game_->world()).Find(r->drawable()) : nullptr;
    };
    std::string error;
    ASSERT_TRUE(editor_->SetField(*Get<engine::Renderer>("ground"), "color", "[1, 0, 0, 1]", error)) << error;
    ASSERT_NE(proxy("ground"), nullptr);
    EXPECT_EQ(proxy("ground")->color, engine::Color(1, 0, 0, 1));
    ASSERT_TRUE(editor_->SetField(*Get<engine::Renderer>("ground"), "visible", "false", error)) << error;
    EXPECT_FALSE(proxy("ground")->visible);
    // The floor's drawn size follows its collider, and its own fields.
    ASSERT_TRUE(editor_->SetField(*Get<engine::BoxCollider>("ground"), "size", "[14, 1, 50]", error))
        << error;
    EXPECT_EQ(proxy("ground")->local[2][2], 50.0f);
    ASSERT_TRUE(editor_->SetField(*Get<skycrowd::Floor>("arena"), "topAligned", "false", error)) << error;
    EXPECT_EQ(engine::Vec3(proxy("arena")->local[3]), Get<engine::BoxCollider>("arena")->center);
}

TEST_F(EditorTest, TemplateInstanceKeepsOnlyItsOverrides) {
    auto* mover = Get<skycrowd::GateMover>("gate-1a");
    ASSERT_NE(mover, nullptr);
    const float templateValue = mover->deltaYPos;
    std::string error;
    ASSERT_TRUE(editor_->SetField(*mover, "deltaYPos", "3.5", error)) << error;
    EXPECT_NE(Text(), original_);
    EXPECT_NE(Text().find("\"deltaYPos\": 3.5"), std::string::npos);
    // Set back to the template's value, the override (and its then empty entry) goes.
    ASSERT_TRUE(editor_->SetField(*mover, "deltaYPos", skycrowd::app::FloatText(templateValue), error))
        << error;
    EXPECT_EQ(Text(), original_);

    // gate-1a overrides its multiplier with the template's own value; an edit to that value writes none
    // (its entry keeps the row it stands in).
    auto* gate = Get<skycrowd::MultiplierGate>("gate-1a");
    ASSERT_TRUE(editor_->SetField(*gate, "multiplier", "2", error)) << error;
    const auto doc = editor_->document().document();
    bool any = false;
    for (auto& o : doc["objects"])
        if (o.value("id", "") == "gate-1a" && o.contains("components"))
            for (auto& c : o["components"])
                any = any || (c.value("type", "") == "MultiplierGate" && c.contains("multiplier"));
    EXPECT_FALSE(any);
}

TEST_F(EditorTest, RayThroughScreenPointPicksTheObjectUnderIt) {
    editor_->Update();
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    GameObject* gate = Object("gate-1a");
    GameObject* other = Object("gate-1b");
    ASSERT_TRUE(gate && other);
    // The middle of each gate's trigger volume, as the camera sees it.
    for (GameObject* target : {gate, other}) {
        const Vec3 middle = target->transform().TransformPoint(Vec3(0, 2, 0));
        const Vec3 screen = camera->WorldToScreenPoint(middle);
        ASSERT_GT(screen.z, 0);
        const engine::Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
        float distance = 0;
        EXPECT_EQ(editor_->Pick(ray, &distance), target) << target->name();
        EXPECT_NEAR(distance, glm::length(middle - ray.origin), 0.6f);  // the volume is 0.5 deep
    }
    // A hit on a label inside the gate picks the gate itself (the object of the file).
    GameObject* label =
        gate->transform().Find("Label") ? &gate->transform().Find("Label")->gameObject() : nullptr;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(editor_->Editable(*label), gate);
    // Nearest first: from in front of the gate, straight through it and on to what lies behind.
    const Vec3 at = gate->transform().TransformPoint(Vec3(0, 2, 0));
    EXPECT_EQ(editor_->Pick({at - Vec3(0, 0, 3), Vec3(0, 0, 1)}), gate);
    // Wide invisible trigger volumes give way to what is solid or drawn behind them, and are picked
    // where there is nothing else.
    GameObject* takeoff = Object("takeoff");
    ASSERT_NE(takeoff, nullptr);
    const Vec3 t = takeoff->transform().position();
    EXPECT_EQ(editor_->Pick({t + Vec3(0, 30, 0), Vec3(0, -1, 0)}), Object("ground"));
    EXPECT_EQ(editor_->Pick({t + Vec3(0, 0, -0.1f), Vec3(0, 1, 0)}), takeoff);
    // Looking up into the sky from above the level: nothing.
    EXPECT_EQ(editor_->Pick({Vec3(0, 500, 0), Vec3(0, 1, 0)}), nullptr);
}

TEST_F(EditorTest, DragMovesOnTheViewPlaneOrAlongAnAxisAsOneStep) {
    GameObject* gate = Object("gate-1a");
    const Vec3 start = gate->transform().position();
    const Vec3 view(0, 0, 1);
    ASSERT_TRUE(editor_->BeginDrag(*gate, {start - Vec3(0, 0, 10), view}, view));
    // Along x only: the pointer's sideways and upward motion moves the gate sideways only.
    editor_->DragTo({start + Vec3(2.3f, 1.0f, -10), view}, 0, 0.0f);
    EXPECT_NEAR(gate->transform().position().x, start.x + 2.3f, 1e-4f);
    EXPECT_FLOAT_EQ(gate->transform().position().y, start.y);
    // On the plane facing the camera, with snapping to half units.
    editor_->DragTo({start + Vec3(1.1f, 0.8f, -10), view}, -1, 0.5f);
    EXPECT_FLOAT_EQ(gate->transform().position().x, std::round((start.x + 1.1f) * 2) / 2);
    EXPECT_FLOAT_EQ(gate->transform().position().y, std::round((start.y + 0.8f) * 2) / 2);
    EXPECT_FLOAT_EQ(gate->transform().position().z, start.z);
    std::string error;
    ASSERT_TRUE(editor_->EndDrag(error)) << error;
    EXPECT_EQ(editor_->undoCount(), 1u);
    // The position's changed numbers are the only changed lines.
    const int changed = ChangedLines(original_, Text());
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 2);
    ASSERT_TRUE(editor_->Undo());
    EXPECT_EQ(gate->transform().position(), start);
    EXPECT_EQ(Text(), original_);
}

TEST_F(EditorTest, DragThroughTheCameraFollowsThePointer) {
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    GameObject* gate = Object("gate-1a");
    const Vec3 start = gate->transform().position();
    const Vec3 screen = camera->WorldToScreenPoint(gate->transform().TransformPoint(Vec3(0, 2, 0)));
    const engine::Ray down = camera->ScreenPointToRay({screen.x, screen.y});
    ASSERT_EQ(editor_->Pick(down), gate);
    ASSERT_TRUE(editor_->BeginDrag(*gate, down, camera->transform().forward()));
    editor_->DragTo(camera->ScreenPointToRay({screen.x + 40, screen.y}), -1, 0.0f);
    std::string error;
    ASSERT_TRUE(editor_->EndDrag(error)) << error;
    // Sideways on the screen is sideways on the track, on the plane facing the camera.
    EXPECT_GT(gate->transform().position().x, start.x + 0.1f);
    EXPECT_NEAR(gate->transform().position().y, start.y, 0.3f);
    EXPECT_EQ(editor_->undoCount(), 1u);
    // Written to the millimetre, so the axes the pointer did not move keep their lines.
    EXPECT_EQ(ChangedLines(original_, Text()), 1);
    const float x = gate->transform().localPosition().x;
    EXPECT_FLOAT_EQ(x, std::round(x * 1000.0f) / 1000.0f);
}

TEST_F(EditorTest, UndoAndRedoOverMixedEdits) {
    GameObject* gate = Object("gate-1a");
    GameObject* doomed = Object("gate-1b");
    auto* multiplier = gate->GetComponent<skycrowd::MultiplierGate>();
    const Vec3 pos = gate->transform().localPosition();
    std::string error;
    std::vector<std::string> texts{Text()};
    ASSERT_TRUE(editor_->SetField(*multiplier, "multiplier", "5", error)) << error;
    texts.push_back(Text());
    ASSERT_TRUE(editor_->Move(*gate, pos + Vec3(1, 0, 0), error)) << error;
    texts.push_back(Text());
    GameObject* added = editor_->AddFromTemplate("templates/gate.json", Vec3(0, 1, 80), error);
    ASSERT_NE(added, nullptr) << error;
    texts.push_back(Text());
    ASSERT_NE(editor_->AddComponent(*Object("start-area"), "SphereCollider", error), nullptr) << error;
    texts.push_back(Text());
    ASSERT_TRUE(editor_->Delete(*doomed, error)) << error;
    texts.push_back(Text());
    ASSERT_EQ(editor_->undoCount(), 5u);
    EXPECT_FALSE(doomed->activeSelf());
    EXPECT_EQ(Text().find("\"id\": \"gate-1b\""), std::string::npos);
    EXPECT_NE(Text().find("\"template\": \"templates/gate.json\",\n   \"id\": \"gate\""), std::string::npos);

    for (int i = 5; i > 0; --i) {
        ASSERT_TRUE(editor_->Undo());
        EXPECT_EQ(Text(), texts[std::size_t(i - 1)]) << "after undoing step " << i;
    }
    EXPECT_FALSE(editor_->Undo());
    EXPECT_EQ(Text(), original_);
    EXPECT_EQ(multiplier->multiplier, 2);
    EXPECT_EQ(gate->transform().localPosition(), pos);
    EXPECT_FALSE(added->activeSelf());
    EXPECT_TRUE(doomed->activeSelf());

    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(editor_->Redo());
        EXPECT_EQ(Text(), texts[std::size_t(i)]) << "after redoing step " << i;
    }
    EXPECT_FALSE(editor_->Redo());
    EXPECT_EQ(multiplier->multiplier, 5);
    EXPECT_EQ(gate->transform().localPosition(), pos + Vec3(1, 0, 0));
    EXPECT_TRUE(added->activeSelf());
    EXPECT_FALSE(doomed->activeSelf());
    // A new edit after undo drops what could have been redone.
    ASSERT_TRUE(editor_->Undo());
    ASSERT_TRUE(editor_->SetField(*multiplier, "multiplier", "3", error));
    EXPECT_EQ(editor_->redoCount(), 0u);
}

TEST_F(EditorTest, TransformAndActivityEditsWriteTheirKeys) {
    const auto entry = [&](const std::string& id) {
        for (auto& o : editor_->document().document()["objects"])
            if (o.is_object() && o.value("id", "") == id) return o;
        return engine::OrderedJson();
    };
    GameObject* gate = Object("gate-1a");
    std::string error;
    ASSERT_TRUE(editor_->SetTransform(*gate, "rotation", Vec3(0, 90, 0), error)) << error;
    EXPECT_EQ(entry("gate-1a")["rotation"].dump(), "[0,90,0]");
    // Back to the template's own rotation: the instance writes none.
    ASSERT_TRUE(editor_->SetTransform(*gate, "rotation", Vec3(0, 0, 0), error)) << error;
    EXPECT_FALSE(entry("gate-1a").contains("rotation"));
    EXPECT_EQ(Text(), original_);

    ASSERT_TRUE(editor_->SetTransform(*Object("crowd"), "scale", Vec3(2, 2, 2), error)) << error;
    EXPECT_EQ(entry("crowd")["scale"].dump(), "[2,2,2]");
    ASSERT_TRUE(editor_->SetActive(*Object("start-area"), false, error)) << error;
    EXPECT_EQ(entry("start-area")["active"], false);
    EXPECT_FALSE(Object("start-area")->activeSelf());
    // Objects inside a template instance have no transform of their own in the file.
    GameObject* label = &gate->transform().Find("Label")->gameObject();
    EXPECT_FALSE(editor_->SetTransform(*label, "position", Vec3(0, 9, 0), error));
    EXPECT_NE(error.find("inside a template instance"), std::string::npos) << error;
    EXPECT_FLOAT_EQ(label->transform().localPosition().y, 3.2f);

    while (editor_->Undo()) {
    }
    EXPECT_EQ(Text(), original_);
    EXPECT_TRUE(Object("start-area")->activeSelf());
    EXPECT_EQ(Object("crowd")->transform().localScale(), Vec3(1.0f));
}

TEST_F(EditorTest, RefusedEditChangesNothing) {
    auto* gate = Get<skycrowd::MultiplierGate>("gate-1a");
    std::string error;
    EXPECT_FALSE(editor_->SetField(*gate, "multiplier", "many", error));
    EXPECT_FALSE(editor_->SetField(*gate, "noSuchField", "1", error));
    EXPECT_EQ(gate->multiplier, 2);
    EXPECT_EQ(editor_->undoCount(), 0u);
    EXPECT_EQ(Text(), original_);
}

TEST_F(EditorTest, FaultsFollowEveryEditAndNameTheirObject) {
    std::string error;
    // The crowd names the merge board: deleting the board leaves it a dangling reference.
    ASSERT_TRUE(editor_->Delete(*Object("board"), error)) << error;
    const skycrowd::app::EditorFault* dangling = nullptr;
    for (const auto& f : editor_->faults())
        if (!dangling && f.text.find("field 'mergeManager': dangling") != std::string::npos) dangling = &f;
    ASSERT_NE(dangling, nullptr) << editor_->faults().size() << " faults";
    EXPECT_NE(dangling->text.find("scenes/level1.json: object 'Crowd' (id 'crowd'): CrowdHart:"),
              std::string::npos)
        << dangling->text;
    EXPECT_NE(dangling->text.find("'board'"), std::string::npos) << dangling->text;
    EXPECT_EQ(dangling->object, Object("crowd")->id());
    ASSERT_TRUE(editor_->Undo());
    EXPECT_TRUE(editor_->faults().empty());
}

TEST_F(EditorTest, ComponentsKeepTheirOwnRulesUnderEdits) {
    auto* gate = Get<skycrowd::MultiplierGate>("gate-2a");
    std::string error;
    // A gate multiplies: the editor keeps it at 1 or more, and its label shows the new value at once.
    ASSERT_TRUE(editor_->SetField(*gate, "multiplier", "0", error)) << error;
    EXPECT_EQ(gate->multiplier, 1);
    ASSERT_TRUE(editor_->SetField(*gate, "multiplier", "7", error)) << error;
    const engine::Text* label = gate->Text.get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "7X");
    ASSERT_TRUE(editor_->Undo());
    EXPECT_EQ(gate->multiplier, 1);
    EXPECT_EQ(label->text(), "1X");
    EXPECT_TRUE(editor_->faults().empty());
}

TEST_F(EditorTest, PlayFromHereRestartsFromTheEditsWithoutSaving) {
    auto* gate = Get<skycrowd::MultiplierGate>("gate-1a");
    std::string error;
    ASSERT_TRUE(editor_->SetField(*gate, "multiplier", "6", error)) << error;
    GameObject* old = &gate->gameObject();
    editor_->PlayFromHere();
    ASSERT_TRUE(StepUntilLevel(old));
    auto* reloaded = Get<skycrowd::MultiplierGate>("gate-1a");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->multiplier, 6);
    EXPECT_EQ(ReadText(root_ / "content/scenes/level1.json"), original_);
    EXPECT_TRUE(editor_->dirty());
    // Editing goes on on the restarted level, and saving writes the edit.
    ASSERT_TRUE(editor_->Save(error)) << error;
    EXPECT_EQ(ChangedLines(original_, ReadText(root_ / "content/scenes/level1.json")), 1);
}

TEST_F(EditorTest, WatchReloadsOnAnEditOnDiskAndRefusesABrokenOne) {
    skycrowd::app::ContentWatch watch(options_.contentDir);
    const fs::path file = root_ / "content/scenes/level1.json";
    GameObject* old = Object("gate-1a");
    std::string text = original_;
    const std::string from = "\"id\": \"gate-1a\",";
    ASSERT_NE(text.find(from), std::string::npos);
    // gate-1a's override "multiplier": 2 is the first after its id. Lowered to 1 the level stays sound (a
    // larger factor would fill a full board's crowd before the last row, a fault of the level's course).
    const auto at = text.find("\"multiplier\": 2", text.find(from));
    text.replace(at, 15, "\"multiplier\": 1");
    std::ofstream(file) << text;
    ASSERT_TRUE(watch.Check(game_->world(), game_->content()));
    ASSERT_TRUE(StepUntilLevel(old));
    auto* gate = Get<skycrowd::MultiplierGate>("gate-1a");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->multiplier, 1);
    EXPECT_EQ(watch.reloads(), 1);

    text.replace(at, 15, "\"multiplier\": \"x\"");
    std::ofstream(file) << text;
    EXPECT_FALSE(watch.Check(game_->world(), game_->content()));
    ASSERT_FALSE(watch.faults().empty());
    const std::string& fault = watch.faults().front();
    EXPECT_NE(fault.find("scenes/level1.json: object '"), std::string::npos) << fault;
    EXPECT_NE(fault.find("(id 'gate-1a')"), std::string::npos) << fault;
    EXPECT_NE(fault.find("field 'multiplier'"), std::string::npos) << fault;
    for (int i = 0; i < 30; ++i) game_->Step(1.0f / 60.0f);
    EXPECT_EQ(Get<skycrowd::MultiplierGate>("gate-1a"), gate);  // the same level plays on
    EXPECT_EQ(gate->multiplier, 1);
    EXPECT_EQ(watch.reloads(), 1);
    // Nothing changed since: nothing to do.
    EXPECT_FALSE(watch.Check(game_->world(), game_->content()));

    // A file the game wrote itself (the editor's save) is taken as seen: no reload.
    text.replace(at, 17, "\"multiplier\": 3");
    std::ofstream(file) << text;
    watch.Accept();
    EXPECT_FALSE(watch.Check(game_->world(), game_->content()));
    EXPECT_EQ(watch.reloads(), 1);
}

// A file of the content replaced by something that is not a file: reported by name, read without blocking
// (a FIFO with no writer would hold the game for good), and the level plays on; the file put back is
// taken as an edit again.
TEST_F(EditorTest, WatchReportsAFileReplacedByAFifoAFolderOrADevice) {
    const fs::path file = root_ / "content/scenes/level1.json";
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO, socket or device)"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder, not a file"},
        // Reached through a link, which leads out of the content folder: refused for that first.
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         "leads out of the content folder"},
    };
    GameObject* level = Object("gate-1a");
    for (const Case& c : cases) {
        skycrowd::app::ContentWatch watch(options_.contentDir);
        fs::remove(file);
        c.make(file);
        EXPECT_FALSE(watch.Check(game_->world(), game_->content())) << c.what;
        bool named = false;
        for (const std::string& f : watch.faults())
            named = named || (f.find("scenes/level1.json") != std::string::npos &&
                              f.find(c.says) != std::string::npos);
        EXPECT_TRUE(named) << c.what << ": "
                           << (watch.faults().empty() ? "no fault" : watch.faults().front());
        EXPECT_NE(watch.status().find("refused"), std::string::npos) << c.what << ": " << watch.status();
        for (int i = 0; i < 10; ++i) game_->Step(1.0f / 60.0f);
        EXPECT_EQ(Object("gate-1a"), level) << c.what << ": the level in play stays";

        fs::remove_all(file);
        std::ofstream(file) << original_;
        EXPECT_TRUE(watch.Check(game_->world(), game_->content())) << c.what << ": the file put back";
        EXPECT_TRUE(watch.faults().empty()) << c.what;
        ASSERT_TRUE(StepUntilLevel(level)) << c.what;
        level = Object("gate-1a");
    }
}

}  // namespace
