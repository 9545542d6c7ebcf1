#include "engine/content/JsonValues.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine {

std::string DescribeJson(const nlohmann::json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array of " + std::to_string(value.size());
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

bool JsonToFloat(const nlohmann::json& value, float& out, std::string& what) {
    if (!value.is_number()) {
        what = "expected a number, got " + DescribeJson(value);
        return false;
    }
    out = float(value.get<double>());
    return true;
}

bool JsonToInt(const nlohmann::json& value, int& out, std::string& what) {
    double d = 0;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned())
            d = double(value.get<std::uint64_t>());
        else
            d = double(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        d = value.get<double>();
        if (std::floor(d) != d) {
            what = "expected an integer, got " + DescribeJson(value);
            return false;
        }
    } else {
        what = "expected an integer, got " + DescribeJson(value);
        return false;
    }
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max())) {
        what = "integer out of range: " + DescribeJson(value);
        return false;
    }
    out = int(d);
    return true;
}

bool JsonToFloats(const nlohmann::json& value, float* out, int n, std::string& what) {
    if (!value.is_array() || int(value.size()) != n) {
        what = "expected an array of " + std::to_string(n) + " numbers, got " + DescribeJson(value);
        return false;
    }
    float tmp[4];
    for (int i = 0; i < n; ++i) {
        if (!value[std::size_t(i)].is_number()) {
            what = "expected an array of " + std::to_string(n) + " numbers, got " +
                   DescribeJson(value[std::size_t(i)]) + " at position " + std::to_string(i);
            return false;
        }
        tmp[i] = float(value[std::size_t(i)].get<double>());
    }
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}

bool JsonToVec2(const nlohmann::json& value, Vec2& out, std::string& what) {
    return JsonToFloats(value, &out.x, 2, what);
}
bool JsonToVec3(const nlohmann::json& value, Vec3& out, std::string& what) {
    return JsonToFloats(value, &out.x, 3, what);
}
bool JsonToVec4(const nlohmann::json& value, Vec4& out, std::string& what) {
    return JsonToFloats(value, &out.x, 4, what);
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the file";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        out = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        error = path + ": not valid JSON: " + e.what();
        return false;
    }
    return true;
}

}  // namespace engine
