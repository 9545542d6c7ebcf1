// A reference field typed by a class its own library only declares (a board of a library above), checked
// through the interface the class implements and reported under the class's own name.
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/FieldListing.h"
#include "engine/content/SceneWriter.h"
#include "engine/core/Log.h"
#include "tests/engine/content/TestComponents.h"

namespace contenttest {
namespace {

// The test keeps Board incomplete until after Crowd, so Crowd has to compile with nothing but this
// name.
class Board;  // as the lower library sees it: a name, no definition

class IUnits {
  public:
    virtual ~IUnits() = default;
    virtual int Units() const = 0;
};

}  // namespace
}  // namespace contenttest

namespace engine {
// An explicit specialization has to be declared before the first use that would instantiate the
// template, so it stands ahead of Crowd and its Ref<Board> field.
template <>
inline RefType RefTypeOf<contenttest::Board>() {
    // This text is the name that the dangling-reference messages show, and it matches the name
    // Board is registered under in SetUp.
    return RefTypeByInterface<contenttest::IUnits>("Board");
}
}  // namespace engine

namespace contenttest {
namespace {

class Crowd : public engine::Component {
  public:
    ENGINE_COMPONENT(Crowd)
    engine::Ref<Board> board;
    void Reflect(engine::Fields& f) override { f.Field("board", board); }
    // Board is still incomplete here, so the call goes from the Object found by id sideways to
    // IUnits, another base of the same component. The result is not checked: the reference must
    // have resolved to a live board.
    int Units() const { return dynamic_cast<const IUnits*>(engine::Object::Find(board.id()))->Units(); }
};

class Board : public engine::Component, public IUnits {
  public:
    ENGINE_COMPONENT(Board)
    int units = 4;
    void Reflect(engine::Fields& f) override { f.Field("units", units); }
    int Units() const override { return units; }
};

class InterfaceRefTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTestComponents();
        auto& r = engine::ComponentRegistry::Get();
        // The registry outlives a single test, so types that an earlier test registered are
        // skipped.
        if (!r.Has("Crowd")) r.Register<Crowd>("Crowd");
        if (!r.Has("Board")) r.Register<Board>("Board");
        engine::Log::SetStderr(false);
        // level1.json is listed here but written only by Load, so Open has to succeed before that
        // scene exists.
        dir.Write("build.json", R"({"scenes": ["scenes/persistent.json", "scenes/level1.json"]})");
        dir.Write("scenes/persistent.json", R"({"objects": []})");
        std::string error;
        ASSERT_TRUE(content.Open(dir.path(), error)) << error;
        content.Attach(world);
    }
    void TearDown() override { engine::Log::SetStderr(true); }

    // The crowd's board field as `ref`, beside a board (b), an object of another type (c) and a bare one (d).
    engine::Scene* Load(const std::string& ref, std::string& error) {
        // The reference is pasted in unquoted, so `ref` must be a complete JSON value. Object b
        // holds a Late before its Board, which exposes a lookup that takes the first component.
        dir.Write("scenes/level1.json", R"({ "objects": [
            { "id": "a", "name": "A", "components": [ { "type": "Crowd", "board": )" +
                                            ref + R"( } ] },
            { "id": "b", "name": "B", "components": [ { "type": "Late" }, { "type": "Board", "units": 9 } ] },
            { "id": "c", "name": "C", "components": [ { "type": "Late" } ] },
            { "id": "d", "name": "D" } ] })");
        return world.scenes().LoadSceneNowFromPath("scenes/level1.json", &error);
    }

    // Members are destroyed in reverse order: content first, then the world it was attached to,
    // and the directory last.
    TempDir dir;
    engine::World world;
    engine::Content content;
};

TEST_F(InterfaceRefTest, TheFieldTakesWhatImplementsTheInterfaceAndWritesItBack) {
    for (const char* ref : {R"({ "ref": "b" })", R"({ "ref": "b", "component": "Board" })"}) {
        SCOPED_TRACE(ref);
        std::string error;
        engine::Scene* scene = Load(ref, error);
        ASSERT_NE(scene, nullptr) << error;
        Crowd* crowd = scene->rootObjects()[0]->GetComponent<Crowd>();
        ASSERT_NE(crowd, nullptr);
        // The 9 comes from the scene file; a Board left at its default would give 4.
        EXPECT_EQ(crowd->Units(), 9) << "the board component, not the object's first one";
        const auto fields = engine::Inspect(*crowd);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].value, "B/Board");
        const nlohmann::json written = engine::WriteScene(*scene, &content);
        // Both spellings are written alike: the object as "B", where the file had "b", and the
        // component named even if the input left it out.
        EXPECT_EQ(written["objects"][0]["components"][0]["board"],
                  (nlohmann::json{{"ref", "B"}, {"component", "Board"}}));
    }
}

TEST_F(InterfaceRefTest, AWrongTargetIsReportedUnderTheClassName) {
    const struct {
        const char* ref;
        const char* expected;
    } cases[] = {
        {R"({ "ref": "c", "component": "Late" })",
         "field 'board': dangling reference: object 'c' Late is not a Board"},
        {R"({ "ref": "c" })", "field 'board': dangling reference: object 'c' has no Board"},
        {R"({ "ref": "d" })", "field 'board': dangling reference: object 'd' has no Board"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Load(c.ref, error), nullptr) << c.ref;
        // The message is searched for, not compared whole, so the loader may put other text around
        // it.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.ref << "\n got: " << error;
    }
}

}  // namespace
}  // namespace contenttest
