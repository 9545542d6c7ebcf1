/*
 * Converts animation curves to and from JSON. CurveFromJson picks a reader by JSON type: a string
 * goes to the named shapes, while a bare array or an object holding nothing but "keys" goes to the
 * key list reader. The readers write the result only once the whole input has passed, and the key
 * errors name the index of the offending key. CurveToJson writes the four-number form that the
 * list reader takes.
 */
#include "engine/curve/CurveJson.h"

#include <cmath>
#include <limits>

#include "engine/core/JsonText.h"

namespace engine {
namespace {

const char* kExpected =
    "expected a curve: \"linear\", \"easeInOut\", \"constant0\", \"constant1\", a list of keys "
    "[time, value, inTangent, outTangent] or [time, value], or {\"keys\": [...]}";

bool ShapeFromName(const std::string& name, AnimationCurve& out) {
    if (name == "linear")
        out = AnimationCurve::Linear();
    else if (name == "easeInOut")
        out = AnimationCurve::EaseInOut();
    else if (name == "constant0")
        out = AnimationCurve::Constant(0);
    else if (name == "constant1")
        out = AnimationCurve::Constant(1);
    else
        return false;
    return true;
}

bool KeysFromJson(const nlohmann::json& list, AnimationCurve& out, std::string& error) {
    AnimationCurve curve;
    curve.keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& k = list[i];
        const std::string where = "curve key " + std::to_string(i) + ": ";
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            error =
                where + "expected [time, value] or [time, value, inTangent, outTangent], got " + JsonText(k);
            return false;
        }
        // A two-number key leaves both tangents at 0: [1, 5] becomes time 1, value 5, flat on
        // either side.
        float n[4] = {0, 0, 0, 0};
        for (std::size_t c = 0; c < k.size(); ++c) {
            if (!k[c].is_number()) {
                error = where + "expected numbers, got " + JsonText(k);
                return false;
            }
            const double v = k[c].get<double>();
            // Tested as a double, before narrowing, because converting an out-of-range value such
            // as 1e39 to float is undefined. The negated comparison also refuses NaN, which fails
            // every ordering test.
            if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) {
                error = where + JsonText(k[c]) + " does not fit a float (at most 3.4e+38 either way)";
                return false;
            }
            n[c] = float(v);
        }
        // Equal times pass, since they make a jump: times 0, 1, 1 are accepted, 0, 1, 0.5 are not.
        // The comparison uses the narrowed floats that the curve stores.
        if (!curve.keys.empty() && n[0] < curve.keys.back().time) {
            error = where + "time " + JsonText(k[0]) + " comes before the previous key's time";
            return false;
        }
        curve.keys.push_back({n[0], n[1], n[2], n[3]});
    }
    // An empty list gets here too and gives an empty curve.
    out = std::move(curve);
    return true;
}

}  // namespace

bool CurveFromJson(const nlohmann::json& j, AnimationCurve& out, std::string& error) {
    if (j.is_string()) {
        if (ShapeFromName(j.get<std::string>(), out)) return true;
        error = std::string("unknown curve shape ") + JsonText(j) + "; " + kExpected;
        return false;
    }
    if (j.is_array()) return KeysFromJson(j, out, error);
    if (j.is_object()) {
        auto it = j.find("keys");
        // An extra member beside "keys" makes the object fall through to the error instead of
        // being silently ignored.
        if (it != j.end() && it->is_array() && j.size() == 1) return KeysFromJson(*it, out, error);
    }
    error = std::string(kExpected) + ", got " + JsonText(j);
    return false;
}

nlohmann::json CurveToJson(const AnimationCurve& curve) {
    nlohmann::json keys = nlohmann::json::array();
    for (const Keyframe& k : curve.keys) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    return keys;
}

}  // namespace engine
