/*
 * Checks how range limits on reflected fields turn into load errors. Each case parses a JSON text,
 * reads it into a fresh record through a JsonReader and compares the collected messages with the
 * exact wording expected. A case yields either no error or exactly one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/content/JsonFields.h"

namespace engine {
namespace {

// Answers each lookup with "not found". The record under test has only number and vector fields,
// so none of its values depends on an object, prefab or layer.
struct NoContext : ReadContext {
    GameObject* FindId(std::string_view) override { return nullptr; }
    GameObject* FindPrefab(const std::string&, std::string&) override { return nullptr; }
    int LayerIndex(std::string_view) const override { return -1; }
};

// A record whose every field is bounded, starting (like a template's value) outside its ranges.
struct Bounded {
    int count = 99;
    float speed = 0.0f;
    Vec2 size{0.0f, 0.0f};
    // Each Limit comes after the Field of the same name, so it judges the value just read and not
    // the starting one.
    void Reflect(Fields& f) {
        f.Field("count", count);
        // The texts after the bounds build the message: a count of 0 gives "0 is below 1 units;
        // too few", and one above 10 ends in "; too many".
        f.Limit("count", count, {1, 10, " units", "; too few", "; too many"});
        f.Field("speed", speed);
        // The float nearest to 0.01 lies slightly below the double 0.01, yet a file giving exactly
        // 0.01 has to pass.
        f.Limit("speed", speed, {0.01, 100, " units/s"});
        f.Field("size", size);
        // The range applies to each component: [12, 0] fails on its second. When both are out, as
        // in [1e30, 1e30], still only one error is reported.
        f.Limit("size", size, {1, 2000, " units"});
    }
};

std::vector<std::string> Read(const char* text) {
    std::vector<std::string> errors;
    NoContext context;
    Bounded b;
    // Malformed text makes parse throw, so every case must be valid JSON even where its values are
    // wrong.
    const nlohmann::json object = nlohmann::json::parse(text);
    JsonReader reader(object, context, "scene.json: object 'A': T", errors);
    b.Reflect(reader);
    return errors;
}

TEST(FieldLimit, AValueTheFileGivesOutsideItsRangeIsALoadErrorNamingTheField) {
    struct Case {
        const char* text;
        const char* error;  // null: none
    };
    const Case cases[] = {
        // Only what the file gives is checked: the starting values are out of range and pass.
        {"{}", nullptr},
        {R"({"count": 1, "speed": 0.01, "size": [1, 2000]})", nullptr},
        {R"({"count": 0})", "scene.json: object 'A': T: field 'count': 0 is below 1 units; too few"},
        {R"({"count": 2147483647})",
         "scene.json: object 'A': T: field 'count': 2147483647 is above 10 units; too many"},
        {R"({"speed": 1e-30})", "scene.json: object 'A': T: field 'speed': 1e-30 is below 0.01 units/s"},
        {R"({"speed": 0.0099})", "scene.json: object 'A': T: field 'speed': 0.0099 is below 0.01 units/s"},
        {R"({"size": [12, 0]})", "scene.json: object 'A': T: field 'size': 0 is below 1 units"},
        {R"({"size": [1e30, 1e30]})", "scene.json: object 'A': T: field 'size': 1e+30 is above 2000 units"},
        // A value of the wrong form is one error, not two.
        {R"({"count": "many"})",
         "scene.json: object 'A': T: field 'count': expected an integer, got \"many\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> errors = Read(c.text);
        if (!c.error) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << errors[0] << " / " << errors[1];
        // Compared whole, so the location prefix, number format, unit and suffix are all part of
        // what is checked.
        EXPECT_EQ(errors[0], c.error);
    }
}

}  // namespace
}  // namespace engine
