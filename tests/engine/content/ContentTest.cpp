// Scene files, templates, prefab assets, the validator and asynchronous loads through the scene manager.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/Content.h"
#include "engine/content/FieldListing.h"
#include "engine/content/Instantiate.h"
#include "engine/content/SceneWriter.h"
#include "engine/core/Log.h"
#include "engine/curve/CurveJson.h"
#include "tests/engine/content/TestComponents.h"

namespace contenttest {
namespace {

using engine::Content;
using engine::GameObject;
using nlohmann::json;

// A curve in the file form, produced by the curve library itself.
std::string CurveText() {
    // The second key puts the value 2 at time 1, which the field test reads back through
    // Evaluate(1.0f).
    engine::AnimationCurve c;
    c.keys = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 1.0f, 0.0f}};
    return engine::CurveToJson(c).dump();
}

// Gives each test a temporary content folder, a world and a Content opened on the folder and
// attached to the world. Tests write their files into the folder and load them through the world's
// scene manager.
class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTestComponents();
        // The call log is shared by all tests in the process, so entries of an earlier test have
        // to go before this one compares it.
        Calls().clear();
        engine::Log::SetStderr(false);
        // Positions in this list are build indices: level1 is 1 and broken is 2. Those two files
        // don't exist yet; opening the content succeeds anyway, and the asynchronous test writes
        // them before it loads them.
        dir.Write("build.json",
                  R"({"scenes": ["scenes/persistent.json", "scenes/level1.json", "scenes/broken.json"]})");
        // A layer's index is its position here: Default 0, Crowd 1, Enemy 2. The numeric layers
        // and mask bits expected below follow from this order.
        dir.Write("layers.json", R"({"layers": ["Default", "Crowd", "Enemy"]})");
        dir.Write("scenes/persistent.json", R"({"objects": []})");
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on content
        // that failed to open.
        ASSERT_TRUE(content.Open(dir.path(), error)) << error;
        content.Attach(world);
    }
    // The switch is global, so it is turned back on for tests that don't use this fixture.
    void TearDown() override { engine::Log::SetStderr(true); }

    // Writes the text to the path and loads it at once as a scene. Without an `error` argument a
    // failed load fails the test and shows the message; with one, the caller receives the message
    // and judges the null result itself, as the tests of broken files do.
    engine::Scene* Load(const std::string& path, const std::string& text, std::string* error = nullptr) {
        dir.Write(path, text);
        std::string e;
        engine::Scene* s = world.scenes().LoadSceneNowFromPath(path, &e);
        if (error)
            *error = e;
        else
            EXPECT_NE(s, nullptr) << e;
        return s;
    }
    // Finds an object by names joined with slashes. The part before the first slash selects a root
    // and the rest goes to Transform::Find, so "Hero/Arm" is the child Arm of the root Hero. The
    // first root with a matching name decides: if the rest isn't found under it, the result is
    // null and later roots of the same name aren't tried.
    static GameObject* Named(engine::Scene& s, const std::string& path) {
        const auto slash = path.find('/');
        for (GameObject* r : s.rootObjects()) {
            // Without a slash the position is npos, and substr(0, npos) is the whole path.
            if (r->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return r;
            engine::Transform* t = r->transform().Find(path.substr(slash + 1));
            return t ? &t->gameObject() : nullptr;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the content first, then the world, and the folder
    // last, so the files outlast both.
    TempDir dir;
    engine::World world;
    Content content;
};

// Numbers rounded, so that Euler angles that went through a quaternion compare equal.
json Rounded(const json& j) {
    // Keeps four decimals, so 89.99999 and 90.00001 both become 90. Integers, strings and booleans
    // pass through unchanged, and arrays and objects are rebuilt item by item.
    if (j.is_number_float()) return std::round(j.get<double>() * 1e4) / 1e4;
    if (j.is_array() || j.is_object()) {
        json out = j;
        for (auto it = out.begin(); it != out.end(); ++it) *it = Rounded(*it);
        return out;
    }
    return j;
}

// A scene that sets every kind of field the Probe component is tested with. The bare word CURVE
// isn't JSON, so the text can't be parsed until FullScene has replaced it. The hero refers to
// "arm" before the file declares it, so references have to be resolved after all objects exist.
const char* kFull = R"({ "objects": [
  { "id": "hero", "name": "Hero", "tag": "Player", "layer": "Crowd", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "scale": [2, 2, 2],
    "components": [ { "type": "Probe", "enabled": false, "flag": true, "count": 7, "speed": 2.5, "label": "hi",
      "size": [3, 4], "offset": [1, 0, -1], "color": [0.5, 0.25, 1, 1], "curve": CURVE, "mask": ["Crowd", "Enemy"],
      "ints": [1, 2], "floats": [0.5], "points": [[1, 2, 3]], "names": ["a", "b"],
      "target": { "ref": "arm" }, "other": { "ref": "arm" }, "list": [ { "ref": "hero" }, null, { "ref": "arm" } ],
      "kind": "Swim", "tuning": { "gain": 2 }, "levels": [ { "cost": 5 }, { "cost": 6, "speed": 1, "prefab": { "ref": "arm" } } ],
      "onClick": { "ref": "arm", "component": "Probe", "method": "Poke" } } ],
    "children": [ { "id": "arm", "name": "Arm", "active": false, "layer": 2,
                    "components": [ { "type": "Probe", "kind": 1, "mask": 5 } ] } ] } ] })";

std::string FullScene() {
    std::string s = kFull;
    // The search is case-sensitive, so it skips the key "curve" and finds the placeholder, which
    // is 5 characters long.
    s.replace(s.find("CURVE"), 5, CurveText());
    return s;
}

// Loads the full scene and checks its values, then writes it, loads the written form into a second
// scene and writes that one too. The two written forms are compared with each other and not with
// the source text, because the writer has forms of its own, such as a name in place of a number
// for an enum.
TEST_F(ContentTest, ReadsEveryFieldKindAndWritesItBackTheSame) {
    engine::Scene* scene = Load("scenes/full.json", FullScene());
    ASSERT_NE(scene, nullptr);
    GameObject* hero = Named(*scene, "Hero");
    GameObject* arm = Named(*scene, "Hero/Arm");
    ASSERT_TRUE(hero && arm);
    EXPECT_EQ(hero->tag(), "Player");
    // The hero names its layer, Crowd, which is index 1; the arm gives the number 2 directly. Both
    // forms are accepted.
    EXPECT_EQ(hero->layer(), 1);
    EXPECT_EQ(arm->layer(), 2);
    EXPECT_FALSE(arm->activeSelf());
    EXPECT_NEAR(glm::distance(hero->transform().position(), engine::Vec3(1, 2, 3)), 0, 1e-5);
    // A yaw of 90° turns the forward axis from +z to +x.
    EXPECT_NEAR(glm::distance(hero->transform().forward(), engine::Vec3(1, 0, 0)), 0, 1e-5);

    auto* p = hero->GetComponent<Probe>();
    auto* armProbe = arm->GetComponent<Probe>();
    ASSERT_TRUE(p && armProbe);
    EXPECT_FALSE(p->enabled());
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "hi");
    EXPECT_EQ(p->size, engine::Vec2(3, 4));
    EXPECT_EQ(p->color, engine::Vec4(0.5f, 0.25f, 1, 1));
    EXPECT_FLOAT_EQ(p->curve.Evaluate(1.0f), 2.0f);
    // Crowd is layer 1 and Enemy layer 2, so the mask is 1 << 1 | 1 << 2 = 0b110.
    EXPECT_EQ(p->mask.value, 0b110u);
    EXPECT_EQ(p->ints, (std::vector<int>{1, 2}));
    EXPECT_EQ(p->points, (std::vector<engine::Vec3>{{1, 2, 3}}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->target.get(), arm);
    EXPECT_EQ(p->other.get(),
              armProbe);  // a component-typed ref without "component" takes the first of its type
    ASSERT_EQ(p->list.size(), 3u);
    EXPECT_EQ(p->list[0].get(), hero);
    // A null in the file stays as an empty entry, so the items after it keep their positions.
    EXPECT_FALSE(p->list[1]);
    EXPECT_EQ(p->list[2].get(), arm);
    EXPECT_EQ(p->kind, Kind::Swim);
    EXPECT_FLOAT_EQ(p->tuning.gain, 2.0f);
    EXPECT_EQ(p->tuning.note, "n");  // missing keys keep the constructor's value
    ASSERT_EQ(p->levels.size(), 2u);
    EXPECT_EQ(p->levels[0].cost, 5);
    // The first level gives a cost and nothing else, so its speed is the record's default.
    EXPECT_FLOAT_EQ(p->levels[0].speed, 2.0f);
    EXPECT_EQ(p->levels[1].prefab.get(), arm);
    // The reference names a component, so the stored target leads to the arm's Probe and not to
    // its game object.
    EXPECT_EQ(engine::Object::Find(p->onClick.target), armProbe);
    // The arm writes its enum as the number 1 and its mask as the number 5. The number is matched
    // to a member, and the mask is taken as raw bits.
    EXPECT_EQ(armProbe->kind, Kind::Fly);
    EXPECT_EQ(armProbe->mask.value, 5u);
    EXPECT_EQ(armProbe->awakeCount, 0);  // inactive: not woken yet

    const json first = engine::WriteScene(*scene, &content);
    EXPECT_EQ(first["objects"][0]["components"][0]["kind"], "Swim");
    EXPECT_EQ(first["objects"][0]["components"][0]["mask"], json({"Crowd", "Enemy"}));
    // The written reference uses the id "Arm", from the object's name, where the source said
    // "arm", and it spells out the component that the source left to the field's type.
    EXPECT_EQ(first["objects"][0]["components"][0]["other"], json({{"ref", "Arm"}, {"component", "Probe"}}));
    engine::Scene* again = world.scenes().CreateScene("again");
    std::vector<std::string> errors;
    // GoogleTest evaluates the streamed message when the assertion fails, so front() isn't called
    // on the empty list of a successful load.
    ASSERT_TRUE(content.LoadSceneJson(*again, first, "written.json", errors)) << errors.front();
    const json second = engine::WriteScene(*again, &content);
    EXPECT_EQ(Rounded(first).dump(2), Rounded(second).dump(2));
}

// Inspection flattens nested data into a single list: a record's field appears as "tuning.gain"
// and a list item's as "levels[1].cost", each with a kind and a text.
TEST_F(ContentTest, InspectListsEveryFieldWithItsKindAndText) {
    engine::Scene* scene = Load("scenes/full.json", FullScene());
    ASSERT_NE(scene, nullptr);
    const auto fields = engine::Inspect(*Named(*scene, "Hero")->GetComponent<Probe>());
    auto find = [&](const std::string& name) {
        for (auto& f : fields)
            if (f.name == name) return f;
        // An unknown name gives a default-made field, so a missing entry shows up as a failed
        // comparison and not as a crash.
        return engine::InspectedField{};
    };
    EXPECT_EQ(find("count").value, "7");
    EXPECT_EQ(find("kind").value, "Swim");
    EXPECT_EQ(find("target").kind, "ref");
    // A reference shows as the object's name, followed by a slash and the component if it points
    // at one, and by a dot and the method for a callback.
    EXPECT_EQ(find("target").value, "Arm");
    EXPECT_EQ(find("other").value, "Arm/Probe");
    EXPECT_EQ(find("tuning.gain").kind, "float");
    EXPECT_EQ(find("levels[1].cost").value, "6");
    EXPECT_EQ(find("onClick").value, "Arm/Probe.Poke");
}

// One broken object and a part of the message it must cause. The object is a std::string because
// most rows are put together at run time.
struct BadCase {
    const char* what;
    std::string object;    // the first object of the file
    const char* expected;  // a part of the message
};

// Wraps fields in an object 'A' with id 'a' that has one Probe. The text goes in right after a
// comma, so it must hold at least one field to stay valid JSON.
std::string WithProbe(const std::string& fields) {
    return R"({ "id": "a", "name": "A", "components": [ { "type": "Probe", )" + fields + " } ] }";
}

// Places each faulty object in a scene next to a sound object 'b', and expects no scene, the
// stated message, an unchanged scene count and no woken component.
TEST_F(ContentTest, EachFaultIsALoadErrorNamingFileObjectAndField) {
    dir.Write("templates/plain.json",
              R"({ "object": { "name": "Plain", "components": [ { "type": "Probe" } ] } })");
    dir.Write("templates/loop.json",
              R"({ "object": { "name": "Loop", "children": [ { "template": "templates/loop.json" } ] } })");
    // 40 levels of objects in a template, placed 30 levels deep: each file within its own limits, the tree
    // not.
    const auto nest = [](int depth, const std::string& leaf) {
        // Wraps the leaf in `depth` objects, one inside the other: nest(2, leaf) is an object in
        // an object with the leaf innermost.
        std::string text;
        for (int i = 0; i < depth; ++i) text += R"({ "name": "n", "children": [ )";
        text += leaf;
        for (int i = 0; i < depth; ++i) text += " ] }";
        return text;
    };
    // This template is 41 levels deep with its leaf. Under 30 more levels in the scene, the leaf
    // sits at level 71, past the limit of 64 that neither file reaches alone.
    dir.Write("templates/deep.json", R"({ "object": )" + nest(40, R"({ "name": "leaf" })") + " }");
    // 40 templates, each naming the next through a prefab field: a chain past its limit.
    for (int i = 0; i < 40; ++i)
        dir.Write(
            "templates/chain" + std::to_string(i) + ".json",
            R"({ "object": { "name": "C", "components": [ { "type": "Probe", "target": { "prefab": "templates/chain)" +
                std::to_string(i + 1) + R"(.json" } } ] } })");
    // chain39 names this file, so the chain has an end and the fault is its length, 41 templates
    // against a limit of 32, not a missing file.
    dir.Write("templates/chain40.json", R"({ "object": { "name": "End" } })");
    // The start of the message for a fault in the Probe of object 'a': file, object name, id and
    // component, with the field's own text after it.
    const std::string a = "scenes/bad.json: object 'A' (id 'a'): Probe: ";
    // Each expected text is searched for inside the message, so a row can leave out the parts that
    // don't matter to it.
    const BadCase cases[] = {
        {"unknown field", WithProbe(R"("cuont": 3)"), "field 'cuont': unknown field (did you mean 'count'?)"},
        {"string for a number", WithProbe(R"("speed": "abc")"),
         R"(field 'speed': expected a number, got "abc")"},
        {"fraction for an int", WithProbe(R"("count": 1.5)"), "field 'count': expected an integer, got 1.5"},
        {"short vector", WithProbe(R"("offset": [1, 2])"), "field 'offset': expected an array of 3 numbers"},
        {"number for a bool", WithProbe(R"("flag": 1)"), "field 'flag': expected true or false, got 1"},
        {"missing id", WithProbe(R"("target": { "ref": "nope" })"),
         "field 'target': dangling reference: no object with id 'nope'"},
        {"object without the type", WithProbe(R"("other": { "ref": "b" })"),
         "field 'other': dangling reference: object 'b' has no Probe"},
        {"component of another type", WithProbe(R"("other": { "ref": "b", "component": "Late" })"),
         "Late is not a Probe"},
        {"named component missing", WithProbe(R"("other": { "ref": "b", "component": "Probe" })"),
         "object 'b' has no component Probe"},
        {"bad item in a ref list", WithProbe(R"("list": [ { "ref": "a" }, 5 ])"),
         "field 'list': item 1: expected a reference"},
        {"unknown enum member", WithProbe(R"("kind": "Run")"),
         R"(field 'kind': unknown member "Run" (one of Walk, Fly, Swim))"},
        {"enum number not a member", WithProbe(R"("kind": 3)"), "field 'kind': no member has the value 3"},
        {"unknown layer in a mask", WithProbe(R"("mask": ["Crowd", "Sky"])"),
         "field 'mask': unknown layer 'Sky'"},
        {"bad record list item", WithProbe(R"("levels": [ { "cost": 1 }, { "cost": "x" } ])"),
         "field 'levels[1].cost': expected an integer"},
        {"unknown record field", WithProbe(R"("tuning": { "gian": 1 })"),
         "field 'tuning.gian': unknown field"},
        {"unregistered operation",
         WithProbe(R"("onClick": { "ref": "a", "component": "Probe", "method": "Explode" })"),
         "field 'onClick': no operation 'Explode' on Probe"},
        {"missing prefab", WithProbe(R"("target": { "prefab": "templates/missing.json" })"),
         "field 'target': dangling reference: template 'templates/missing.json' cannot be loaded"},
        {"unknown component type", R"({ "id": "a", "components": [ { "type": "Nope" } ] })",
         "scenes/bad.json: object 'a' (id 'a'): Nope: unknown component type 'Nope'"},
        {"unknown object key", R"({ "id": "a", "postion": [0, 0, 0] })",
         "scenes/bad.json: object 'a' (id 'a'): key 'postion': unknown key"},
        {"unknown object layer", R"({ "id": "a", "layer": "Sky" })", "key 'layer': unknown layer 'Sky'"},
        {"id used twice", R"({ "id": "b" })",
         "object 'B' (id 'b'): key 'id': id 'b' is used twice in this file"},
        {"missing template", R"({ "template": "templates/none.json", "id": "a" })",
         "templates/none.json: cannot open"},
        {"template inside itself", R"({ "template": "templates/loop.json", "id": "a" })",
         "templates/loop.json: template cycle: templates/loop.json -> templates/loop.json"},
        {"float beyond its range", WithProbe(R"("speed": 1e39)"),
         "field 'speed': 1e+39 does not fit a float"},
        {"vector beyond a float", WithProbe(R"("offset": [0, -1e39, 0])"),
         "field 'offset': -1e+39 does not fit a float (at most 3.4e+38 either way) at position 1"},
        {"objects nested past the limit through a template",
         nest(30, R"({ "template": "templates/deep.json" })"),
         "objects nested deeper than 64 levels (children and template instances together)"},
        {"templates chained past the limit", WithProbe(R"("target": { "prefab": "templates/chain0.json" })"),
         "a chain of more than 32 templates, each naming the next"},
        {"override path not in the template",
         R"({ "template": "templates/plain.json", "id": "a", "components": [ { "type": "Probe", "path": "X" } ] })",
         "field 'path': \"X\" names no object inside the template"},
    };
    for (const BadCase& c : cases) {
        Calls().clear();
        // Every case gets a second object 'b' that has a Late but no Probe. The rows on wrong or
        // absent components refer to it, and the row on a repeated id collides with it.
        const std::string text = R"({ "objects": [ )" + c.object +
                                 R"(, { "id": "b", "name": "B", "components": [ { "type": "Late" } ] } ] })";
        std::string error;
        // Taken before the load, so the comparison further down shows whether a failed load leaves
        // a half-built scene behind.
        const int scenesBefore = world.scenes().sceneCount();
        // Passing `error` keeps Load from failing the test itself, since null is the expected
        // result here.
        EXPECT_EQ(Load("scenes/bad.json", text, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << "\n got: " << error;
        // Checks the full prefix for faults in the Probe's own fields. Any object text containing
        // "template" is left out, which also covers prefab paths, because faults there may be
        // reported under the template's file.
        if (c.object.find("Probe") != std::string::npos && c.object.find("template") == std::string::npos) {
            EXPECT_NE(error.find(a), std::string::npos) << c.what << "\n got: " << error;
        }
        EXPECT_EQ(world.scenes().sceneCount(), scenesBefore) << c.what;
        EXPECT_TRUE(Calls().empty()) << c.what << ": nothing of a broken scene wakes";
    }
    std::string error;
    // Text cut off in the middle fails in the parser, before there are objects to name, so the
    // message starts with the file alone.
    EXPECT_EQ(Load("scenes/bad.json", "{ \"objects\": [ ", &error), nullptr);
    EXPECT_NE(error.find("scenes/bad.json: not valid JSON"), std::string::npos) << error;
}

TEST_F(ContentTest, EveryFaultOfAFileIsReportedNotJustTheFirst) {
    std::string error;
    // Three faults in two objects: a string for an integer, a boolean for a number, and an unknown
    // key on the second object. One bad field must not stop the checks of its component, nor a bad
    // object those of the next.
    Load(
        "scenes/bad.json",
        R"({ "objects": [ { "id": "a", "name": "A", "components": [ { "type": "Probe", "count": "x", "speed": true } ] },
                           { "id": "c", "colour": 1 } ] })",
        &error);
    EXPECT_NE(error.find("field 'count'"), std::string::npos) << error;
    EXPECT_NE(error.find("field 'speed'"), std::string::npos) << error;
    EXPECT_NE(error.find("key 'colour'"), std::string::npos) << error;
    // The messages are joined by line breaks, so three messages contain two of them.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << error;
}

// Places one template twice, once with overrides and once nearly as it is, so the second instance
// shows whether the first one's overrides leaked into the template.
TEST_F(ContentTest, TemplateInstancesOverrideTheirRootAndNamedDescendants) {
    // The root's Probe refers to "hips", two levels down, which lets the test check that each
    // instance points at its own copy of that object.
    dir.Write("templates/enemy.json", R"({ "object": { "id": "root", "name": "Enemy",
        "components": [ { "type": "Probe", "count": 1, "label": "tpl", "target": { "ref": "hips" } } ],
        "children": [ { "id": "body", "name": "Body", "children": [
            { "id": "hips", "name": "Hips", "components": [ { "type": "Probe", "label": "hips" } ] } ] } ] } })");
    // A component entry without a path goes to the instance's root, and one with a path goes to
    // the descendant of that name. If the type is already there its fields are overridden, as with
    // Probe; if not, the component is added, as with Late.
    engine::Scene* scene = Load("scenes/enemies.json", R"({ "objects": [
        { "template": "templates/enemy.json", "id": "enemy-1", "position": [0, 9, 140],
          "components": [ { "type": "Probe", "count": 5 }, { "type": "Probe", "path": "Body/Hips", "label": "override" },
                          { "type": "Late" } ],
          "children": [ { "id": "hat", "name": "Hat" } ] },
        { "template": "templates/enemy.json", "id": "enemy-2", "name": "Boss", "active": false },
        { "id": "watcher", "components": [ { "type": "Probe", "target": { "ref": "enemy-1" }, "other": { "ref": "enemy-2" } } ] } ] })");
    ASSERT_NE(scene, nullptr);
    // The first instance has no name in the scene, so it is called by its id and not by the
    // template's name "Enemy". The second one sets a name of its own.
    GameObject* e1 = Named(*scene, "enemy-1");
    GameObject* e2 = Named(*scene, "Boss");
    ASSERT_TRUE(e1 && e2);
    auto* p1 = e1->GetComponent<Probe>();
    auto* p2 = e2->GetComponent<Probe>();
    EXPECT_EQ(e1->transform().localPosition(), engine::Vec3(0, 9, 140));
    EXPECT_EQ(p1->count, 5);
    EXPECT_EQ(p1->label, "tpl");  // not overridden: the template's value
    EXPECT_EQ(p1->target.get(), Named(*scene, "enemy-1/Body/Hips"));
    EXPECT_EQ(Named(*scene, "enemy-1/Body/Hips")->GetComponent<Probe>()->label, "override");
    EXPECT_NE(e1->GetComponent<Late>(), nullptr);
    // Children given in the scene come after those of the template: Body is child 0 and Hat child
    // 1.
    ASSERT_EQ(e1->transform().childCount(), 2u);
    EXPECT_EQ(e1->transform().GetChild(1)->gameObject().name(), "Hat");

    EXPECT_FALSE(e2->activeSelf());
    // Still the template's 1, so the count of 5 set on the first instance stayed with that
    // instance.
    EXPECT_EQ(p2->count, 1);
    EXPECT_EQ(p2->target.get(), Named(*scene, "Boss/Body/Hips"));  // each instance points into its own tree
    EXPECT_EQ(Named(*scene, "Boss/Body/Hips")->GetComponent<Probe>()->label, "hips");

    auto* w = Named(*scene, "watcher")->GetComponent<Probe>();
    // From outside, an instance's id stands for its root. A field typed as a game object gets the
    // root, and one typed as a Probe gets the Probe on it.
    EXPECT_EQ(w->target.get(), e1);
    EXPECT_EQ(w->other.get(), p2);

    // Ids inside a template are private to it.
    std::string error;
    Load("scenes/private.json", R"({ "objects": [ { "template": "templates/enemy.json", "id": "e" },
        { "id": "x", "components": [ { "type": "Probe", "target": { "ref": "hips" } } ] } ] })",
         &error);
    EXPECT_NE(error.find(
                  "object 'x' (id 'x'): Probe: field 'target': dangling reference: no object with id 'hips'"),
              std::string::npos)
        << error;
}

// Follows a template from the field that names it to the prototype, and from there to a live copy.
// The prototype is a single shared object outside the loaded scenes; Instantiate makes a separate
// tree that wakes and starts by itself.
TEST_F(ContentTest, PrefabFieldsNameAPrototypeThatNeverWakesAndCopiesThatDo) {
    // The unit names itself through a record field: templates may refer to themselves.
    dir.Write("templates/gem.json", R"({ "object": { "name": "Gem" } })");
    // The template holds each kind of reference a copy must handle: to its own child, from the
    // child back to the root, to itself as a prefab and to another template.
    dir.Write("templates/unit.json", R"({ "object": { "id": "u", "name": "Unit",
        "components": [ { "type": "Probe", "label": "unit", "target": { "ref": "gun" },
                          "levels": [ { "prefab": { "prefab": "templates/unit.json" } }, { "prefab": { "prefab": "templates/gem.json" } } ] } ],
        "children": [ { "id": "gun", "name": "Gun", "components": [ { "type": "Early", "probe": { "ref": "u" } } ] } ] } })");
    engine::Scene* scene =
        Load("scenes/spawn.json", R"({ "objects": [ { "id": "spawner", "components": [ { "type": "Probe",
        "target": { "prefab": "templates/unit.json" },
        "other": { "prefab": "templates/unit.json", "component": "Probe" } } ] } ] })");
    ASSERT_NE(scene, nullptr);
    auto* spawner = Named(*scene, "spawner")->GetComponent<Probe>();
    GameObject* proto = spawner->target.get();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->name(), "Unit");
    EXPECT_TRUE(Content::IsPrototype(*proto));
    // The prototype remembers the file it came from.
    EXPECT_EQ(content.PrefabPath(*proto), "templates/unit.json");
    EXPECT_FALSE(proto->activeInHierarchy());
    EXPECT_EQ(content.Prefab(world, "templates/unit.json"), proto);  // loaded once
    auto* protoProbe = proto->GetComponent<Probe>();
    // Both fields of the spawner name the same template, so they lead to one prototype: one to its
    // root object, the other to the Probe on it.
    EXPECT_EQ(spawner->other.get(), protoProbe);
    // The template's reference to itself leads back to the prototype being built instead of
    // loading the file again without end.
    EXPECT_EQ(protoProbe->levels.at(0).prefab.get(), proto);
    int seen = 0;
    // Each comparison adds 0 or 1, so the sum is the number of prototype objects the walk comes
    // across.
    world.ForEachObject([&](GameObject& go) { seen += go.name() == "Unit" || go.name() == "Gun"; });
    EXPECT_EQ(seen, 0) << "prototypes are in no loaded scene";

    // Loading the scene woke the spawner, so the log is emptied to leave just the calls made by
    // the copy.
    Calls().clear();
    GameObject* copy = engine::Instantiate(*proto);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->scene(), world.scenes().GetActiveScene());
    auto* copyProbe = copy->GetComponent<Probe>();
    EXPECT_EQ(copyProbe->awakeCount, 1);
    EXPECT_EQ(copyProbe->label, "unit");
    // References inside the template are moved over to the copy: the root points at the copied
    // gun, and the gun's Early at the copied Probe. If they stayed on the prototype, a copy would
    // act on an object that doesn't wake.
    EXPECT_EQ(copyProbe->target.get(), &copy->transform().GetChild(0)->gameObject());
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().GetComponent<Early>()->probe.get(), copyProbe);
    EXPECT_EQ(copyProbe->levels.at(0).prefab.get(), copy);  // the prototype itself is inside the copied tree
    GameObject* gem = content.Prefab(world, "templates/gem.json");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(copyProbe->levels.at(1).prefab.get(), gem);  // another prototype is outside: unchanged
    // Both components have woken by the time Instantiate returns, with no step in between. The
    // child comes first because Early runs before Probe in execution order, whatever their places
    // in the tree.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake Gun early", "Awake Unit"}));
    // Two steps, so a component that woke or started again on each frame would be caught by the
    // counts.
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ(copyProbe->awakeCount, 1);
    EXPECT_EQ(copyProbe->startCount, 1);
    // The prototype shares the world with its copy through both steps, yet it neither wakes nor
    // starts.
    EXPECT_EQ(protoProbe->awakeCount, 0);
    EXPECT_EQ(protoProbe->startCount, 0);
}

TEST_F(ContentTest, AsyncLoadCompletesOnALaterFrameAndWakesByExecutionOrder) {
    // The file lists the objects as L, P, E, which differs from the order they must wake in, so
    // waking in file order would fail the comparison. P and E also refer to each other.
    dir.Write("scenes/level1.json", R"({ "objects": [
        { "id": "late", "name": "L", "components": [ { "type": "Late" } ] },
        { "id": "p", "name": "P", "components": [ { "type": "Probe", "target": { "ref": "e" } } ] },
        { "id": "e", "name": "E", "components": [ { "type": "Early", "probe": { "ref": "p" } } ] } ] })");
    // Index 1 is scenes/level1.json in the build list. The call itself loads nothing that can be
    // seen: the operation isn't done and no component has woken until the world steps.
    engine::AsyncOperation op = world.scenes().LoadSceneAsync(1);
    EXPECT_FALSE(op.isDone());
    EXPECT_TRUE(Calls().empty());
    world.Step(1.0f / 60);
    ASSERT_TRUE(op.isDone());
    ASSERT_FALSE(op.failed()) << op.error();
    ASSERT_NE(op.scene(), nullptr);
    EXPECT_EQ(op.scene()->buildIndex(), 1);
    // Awake runs for the whole scene by execution order, Early, Probe, Late, and Start follows
    // after the last Awake within the same step.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake E early", "Awake P", "Awake L late", "Start P"}));
    EXPECT_TRUE(Named(*op.scene(), "P")->GetComponent<Probe>()->targetSetInAwake)
        << "refs are set before any Awake";

    dir.Write("scenes/broken.json",
              R"({ "objects": [ { "id": "x", "components": [ { "type": "Probe", "count": "many" } ] } ] })");
    // A broken file doesn't raise an error here. The operation still completes, marked as failed,
    // and carries the message, so callers must check failed() as well as isDone().
    engine::AsyncOperation bad = world.scenes().LoadSceneAsync(2);
    world.Step(1.0f / 60);
    EXPECT_TRUE(bad.isDone());
    EXPECT_TRUE(bad.failed());
    EXPECT_NE(bad.error().find("scenes/broken.json: object 'x' (id 'x'): Probe: field 'count'"),
              std::string::npos)
        << bad.error();
    // The content attached in SetUp can be looked up from the world.
    EXPECT_EQ(Content::Of(world), &content);
}

TEST_F(ContentTest, ValidateListsEveryFaultAndWakesNothing) {
    dir.Write("templates/good.json",
              R"({ "object": { "name": "Good", "components": [ { "type": "Probe", "count": 2 } ] } })");
    // Object 'a' has a wrong value next to a valid prefab reference, and 'b' has a dangling
    // reference and an unknown type. That makes three faults, with none from the template.
    dir.Write("scenes/check.json", R"({ "objects": [
        { "id": "a", "components": [ { "type": "Probe", "count": "x", "target": { "prefab": "templates/good.json" } } ] },
        { "id": "b", "components": [ { "type": "Probe", "other": { "ref": "zz" } }, { "type": "Nope" } ] } ] })");
    std::vector<std::string> faults;
    EXPECT_FALSE(engine::ValidateFile(content, "scenes/check.json", faults));
    ASSERT_EQ(faults.size(), 3u);
    // The unknown type on 'b' is listed before the wrong field on 'a', although 'a' comes first in
    // the file: component types are reported ahead of field values and references.
    EXPECT_EQ(faults[0], "scenes/check.json: object 'b' (id 'b'): Nope: unknown component type 'Nope'");
    EXPECT_EQ(faults[1],
              "scenes/check.json: object 'a' (id 'a'): Probe: field 'count': expected an integer, got \"x\"");
    EXPECT_EQ(faults[2],
              "scenes/check.json: object 'b' (id 'b'): Probe: field 'other': dangling reference: no object "
              "with id 'zz' in this file");
    EXPECT_TRUE(Calls().empty());
    // Validation must leave the caller's world as the current one, since lookups such as
    // Camera::main() go through it.
    EXPECT_EQ(engine::World::Current(), &world);

    // Emptied so that the results of the next files aren't mixed with the three faults above.
    faults.clear();
    EXPECT_TRUE(engine::ValidateFile(content, "templates/good.json", faults)) << faults.front();
    // Valid JSON isn't enough: the build list is refused because it has the form of neither of the
    // content files.
    EXPECT_FALSE(engine::ValidateFile(content, "build.json", faults));
    EXPECT_NE(faults.back().find("neither a scene file"), std::string::npos);
}

// Opens one Content repeatedly, failing on a different fault each time and succeeding at the end,
// so a failed Open must not spoil a later one.
TEST(ContentOpen, RejectsBadBuildAndLayerFilesAndNamesLayers) {
    TempDir dir;
    Content content;
    std::string error;
    EXPECT_FALSE(content.Open(dir.path(), error));
    EXPECT_NE(error.find("build.json: cannot open"), std::string::npos) << error;

    // A single string where the list of scenes belongs is refused, not taken as a list of one.
    dir.Write("build.json", R"({"scenes": "scenes/a.json"})");
    EXPECT_FALSE(content.Open(dir.path(), error));
    EXPECT_NE(error.find("build.json: expected"), std::string::npos) << error;

    dir.Write("build.json", R"({"scenes": ["scenes/a.json"]})");
    json many = json::array();
    // Builds 33 distinct names, L0 to L32, one more than the limit, so the count is the fault and
    // not a repeated name.
    for (int i = 0; i < 33; ++i) many.push_back("L" + std::to_string(i));
    dir.Write("layers.json", json{{"layers", many}}.dump());
    EXPECT_FALSE(content.Open(dir.path(), error));
    EXPECT_NE(error.find("33 layers; at most 32"), std::string::npos) << error;
    // A repeated name is refused because a lookup by name could not tell which index is meant.
    dir.Write("layers.json", R"({"layers": ["Default", "Crowd", "Crowd"]})");
    EXPECT_FALSE(content.Open(dir.path(), error));
    EXPECT_NE(error.find("'Crowd' is named twice"), std::string::npos) << error;

    dir.Write("layers.json", R"({"layers": ["Default", "", "Crowd"]})");
    ASSERT_TRUE(content.Open(dir.path(), error)) << error;
    EXPECT_EQ(content.buildList(), (std::vector<std::string>{"scenes/a.json"}));
    // Crowd is third in the list, so its index is 2. A name that isn't in the list gives −1
    // instead of an error.
    EXPECT_EQ(content.LayerIndex("Crowd"), 2);
    EXPECT_EQ(content.LayerIndex(""), -1);
    EXPECT_EQ(content.LayerIndex("Sky"), -1);
    EXPECT_EQ(content.LayerName(2), "Crowd");
    EXPECT_EQ(content.LayerName(40), "");
    // Default is bit 0 and Crowd bit 2, so the mask is 1 + 4 = 0b101.
    EXPECT_EQ(content.Mask({"Default", "Crowd"}).value, 0b101u);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

// Either may go first: the world owns the prototypes, the content only points at the worlds.
TEST(ContentLifetime, WorldOrContentMayGoFirst) {
    // This test doesn't use the fixture, so it registers the component types itself; the
    // template's Probe could not be created without that.
    RegisterTestComponents();
    TempDir dir;
    dir.Write("build.json", R"({"scenes": []})");
    dir.Write("templates/unit.json",
              R"({ "object": { "name": "Unit", "components": [ { "type": "Probe" } ] } })");
    std::string error;
    {
        // First order: the content outlives its first world, whose prototype goes with it. A
        // second world attached to the same content must get a fresh prototype and not a pointer
        // into the first.
        Content content;
        ASSERT_TRUE(content.Open(dir.path(), error)) << error;
        {
            engine::World world;
            content.Attach(world);
            ASSERT_NE(content.Prefab(world, "templates/unit.json"), nullptr);
        }
        engine::World second;
        content.Attach(second);
        EXPECT_NE(content.Prefab(second, "templates/unit.json"), nullptr);
    }
    // Taken when the worlds and the content of the first half are gone, as the number to return to
    // after the second half.
    const std::size_t live = engine::Object::LiveCount();
    {
        engine::World world;
        {
            // Second order: the content goes while the world still holds a prototype it loaded.
            Content content;
            ASSERT_TRUE(content.Open(dir.path(), error)) << error;
            content.Attach(world);
            ASSERT_NE(content.Prefab(world, "templates/unit.json"), nullptr);
        }
        // The world must have forgotten the content. A pointer left behind here would lead to a
        // destroyed object.
        EXPECT_EQ(Content::Of(world), nullptr);
        std::string loadError;
        // With no content attached, loading by path ends in null and an error text, not in a use
        // of the old content.
        EXPECT_EQ(world.scenes().LoadSceneNowFromPath("scenes/x.json", &loadError), nullptr);
    }
    // Compared after the closing brace has destroyed the world. A higher count would mean that
    // prototypes were left behind when their content went first.
    EXPECT_EQ(engine::Object::LiveCount(), live) << "prototypes go with their world";
}

}  // namespace
}  // namespace contenttest
