// Curve evaluation and the curve forms of data files.
#include "engine/curve/AnimationCurve.h"

#include <gtest/gtest.h>

#include "engine/curve/CurveJson.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;
using nlohmann::json;

// One sample of a curve at time t; the name is printed when the check fails.
struct EvalCase {
    const char* name;
    AnimationCurve curve;
    float t;
    float expected;
};

TEST(AnimationCurve, EvaluatesKnownPoints) {
    // A key is time, value, incoming tangent, outgoing tangent. With flat tangents a segment's
    // midpoint is the mean of its ends, so t = 2 lies between 10 and 2 and gives 6.
    const AnimationCurve twoSegments({{0, 0, 0, 0}, {1, 10, 0, 0}, {3, 2, 0, 0}});
    // Both values are 0, so the height comes from the tangents alone: at the middle 0.125 × 2 +
    // 0.125 × 2 = 0.5.
    const AnimationCurve sloped({{0, 0, 0, 2}, {1, 0, -2, 0}});  // rises then falls back: a bump
    // Smoothstep at 0.25 is 3 × 0.0625 - 2 × 0.015625 = 0.15625. Times outside the keys take the
    // nearest end value, and an infinite outgoing tangent holds the left value, so t = 0.9 still
    // reads 2 and not something near 8.
    const EvalCase cases[] = {
        {"linear midpoint", AnimationCurve::Linear(), 0.5f, 0.5f},
        {"linear quarter", AnimationCurve::Linear(), 0.25f, 0.25f},
        {"linear scaled", AnimationCurve::Linear(2, 10, 4, 20), 3.0f, 15.0f},
        {"easeInOut midpoint", AnimationCurve::EaseInOut(), 0.5f, 0.5f},
        {"easeInOut quarter is smoothstep", AnimationCurve::EaseInOut(), 0.25f, 0.15625f},
        {"easeInOut scaled", AnimationCurve::EaseInOut(0, 2, 2, 6), 1.0f, 4.0f},
        {"clamped before", AnimationCurve::Linear(0, 3, 1, 7), -5.0f, 3.0f},
        {"clamped after", AnimationCurve::Linear(0, 3, 1, 7), 9.0f, 7.0f},
        {"exactly at last key", AnimationCurve::Linear(0, 3, 1, 7), 1.0f, 7.0f},
        {"empty is zero", AnimationCurve(), 0.3f, 0.0f},
        {"single key everywhere", AnimationCurve::Constant(4), 100.0f, 4.0f},
        {"single key before", AnimationCurve::Constant(4), -100.0f, 4.0f},
        {"middle key hit", twoSegments, 1.0f, 10.0f},
        {"second segment midpoint", twoSegments, 2.0f, 6.0f},
        {"tangents shape the inside", sloped, 0.5f, 0.5f},
        {"jump at equal times takes the later key",
         AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}}), 1.0f, 5.0f},
        {"infinite tangent steps", AnimationCurve({{0, 2, 0, INFINITY}, {1, 8, 0, 0}}), 0.9f, 2.0f},
    };
    for (const EvalCase& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.name;
}

TEST(AnimationCurve, EaseInOutIsSymmetricAndFlatAtTheEnds) {
    const AnimationCurve c = AnimationCurve::EaseInOut();
    // A quarter in and a quarter from the end must mirror each other: 0.15625 + 0.84375 = 1.
    for (float t = 0; t <= 1.0f; t += 0.05f) EXPECT_NEAR(c.Evaluate(t) + c.Evaluate(1 - t), 1.0f, 1e-5f) << t;
    // A linear curve would give 0.01 here; the flat start gives about 0.0003, well under the
    // limit.
    EXPECT_LT(c.Evaluate(0.01f), 0.001f);
    EXPECT_GT(c.Evaluate(0.99f), 0.999f);
    // Monotonic: an ease never turns back.
    float last = -1;
    // Starting last at -1, below the curve's range, lets the first sample pass.
    for (float t = 0; t <= 1.0f; t += 0.01f) {
        EXPECT_GE(c.Evaluate(t), last);
        last = c.Evaluate(t);
    }
}

TEST(CurveJson, ReadsEveryForm) {
    struct Case {
        const char* text;
        AnimationCurve expected;
    };
    // A key of two numbers gets zero tangents, so [[0, 1], [2, 3]] is an eased segment and not a
    // straight line. Four numbers set both tangents, and an object with "keys" may mix the two
    // lengths. An empty array is a valid, empty curve.
    const Case cases[] = {
        {R"("linear")", AnimationCurve::Linear()},
        {R"("easeInOut")", AnimationCurve::EaseInOut()},
        {R"("constant0")", AnimationCurve::Constant(0)},
        {R"("constant1")", AnimationCurve::Constant(1)},
        {R"([[0, 1], [2, 3]])", AnimationCurve({{0, 1, 0, 0}, {2, 3, 0, 0}})},
        {R"([[0, 1, 0.5, 1.5], [2, 3, -1, 4]])", AnimationCurve({{0, 1, 0.5f, 1.5f}, {2, 3, -1, 4}})},
        {R"({"keys": [[0, 0], [1, 2, 0, 0]]})", AnimationCurve({{0, 0, 0, 0}, {1, 2, 0, 0}})},
        {R"([])", AnimationCurve()},
    };
    for (const Case& c : cases) {
        AnimationCurve out;
        std::string error;
        ASSERT_TRUE(engine::CurveFromJson(json::parse(c.text), out, error)) << c.text << ": " << error;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(CurveJson, RejectsBadInputWithAMessage) {
    struct Case {
        const char* text;
        const char* mentions;  // part of the message that tells the author what to fix
    };
    // Keys are counted from 0 in the messages, so the three-number key in second place is reported
    // as curve key 1. Times may not go backwards, though two equal times are a legal jump for
    // evaluation.
    const Case cases[] = {
        {R"("wobbly")", "unknown curve shape"},
        {R"(3)", "expected a curve"},
        {R"(null)", "expected a curve"},
        {R"({"points": []})", "expected a curve"},
        {R"({"keys": 1})", "expected a curve"},
        {R"([[0]])", "curve key 0"},
        {R"([[0, 1], [1, 2, 3]])", "curve key 1"},
        {R"([[0, "a"]])", "expected numbers"},
        {R"([5])", "curve key 0"},
        {R"([[1, 0], [0, 1]])", "before the previous key"},
    };
    for (const Case& c : cases) {
        // A recognisable curve, so that a reader that fills the output before it finds the error
        // is caught.
        AnimationCurve out = AnimationCurve::Constant(42);
        std::string error;
        EXPECT_FALSE(engine::CurveFromJson(json::parse(c.text), out, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(out, AnimationCurve::Constant(42)) << c.text << " must leave the output alone";
    }
}

TEST(CurveJson, WritesKeysThatReadBackEqual) {
    const AnimationCurve curves[] = {AnimationCurve::EaseInOut(0, 1, 3, -2), AnimationCurve::Linear(),
                                     AnimationCurve({{0, 0, 1, 2}, {0.5f, 1, 3, 4}, {1, 0, 5, 6}}),
                                     AnimationCurve()};
    for (const AnimationCurve& c : curves) {
        const json j = engine::CurveToJson(c);
        ASSERT_TRUE(j.is_array());
        // All four numbers are written even when the tangents are zero, so the short form is for
        // reading only.
        for (const json& k : j) EXPECT_EQ(k.size(), 4u);
        AnimationCurve back;
        std::string error;
        // Goes through text and back, so the numbers must survive printing exactly: the comparison
        // below has no tolerance.
        ASSERT_TRUE(engine::CurveFromJson(json::parse(j.dump()), back, error)) << error;
        EXPECT_EQ(back, c);
    }
}

}  // namespace
