/*
 * Converts parsed JSON values into engine numbers and vectors, and loads whole JSON files,
 * reporting failure as false plus a message instead of an exception. The number readers check form
 * and range first and write their output last, so a refused value leaves the caller's variable as
 * it was. File loading runs in three steps, each able to stop the next: read the bytes of a
 * regular file, parse them, then check the nesting depth.
 */
#include "engine/content/JsonValues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/JsonText.h"

namespace engine {
namespace {

// A number as plain text for messages (never a 39-digit expansion).
std::string Plain(double v) {
    // %g keeps six significant digits and switches to an exponent for large values, so 1e39 prints
    // as "1e+39" and fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The value must already be known to be a number, integer or not; both callers test that before
// they get here.
bool ToFloat(const nlohmann::json& value, float& out, std::string& what) {
    const double d = value.get<double>();
    // The range is tested while the value is still a double, because casting one beyond the float
    // range is undefined behaviour. 1e39 is refused, while 0.1 passes and is rounded to a float.
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) {
        what = Plain(d) + " does not fit a float (at most 3.4e+38 either way)";
        return false;
    }
    out = float(d);
    return true;
}

}  // namespace

// Keeps its own list of containers still to visit, each with the number of containers around it.
// With limit 1, [1] passes (0 + 1 is not above 1), but in [[1]] the inner array has depth 1, and 1
// + 1 exceeds the limit.
bool JsonDeeperThan(const nlohmann::json& value, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&value, 0}};
    while (!todo.empty()) {
        // Copied, not bound by reference, since pop_back destroys the element on the next line.
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > limit) return true;
        for (const auto& child : *v)
            if (child.is_structured()) todo.emplace_back(&child, depth + 1);
    }
    return false;
}

std::string DescribeJson(const nlohmann::json& value) {
    // Containers are described by kind, and arrays by length, so a large value is not written out
    // in a message.
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array of " + std::to_string(value.size());
    return ShortText(JsonText(value));
}

bool JsonToFloat(const nlohmann::json& value, float& out, std::string& what) {
    if (!value.is_number()) {
        what = "expected a number, got " + DescribeJson(value);
        return false;
    }
    return ToFloat(value, out, what);
}

// Goes through double, which holds each 32-bit integer exactly. A 64-bit value may be rounded on
// the way, but not enough to bring it into the int range.
bool JsonToInt(const nlohmann::json& value, int& out, std::string& what) {
    double d = 0;
    if (value.is_number_integer()) {
        // The library stores unsigned integers separately; reading one above the int64 maximum as
        // signed would turn it negative.
        if (value.is_number_unsigned())
            d = double(value.get<std::uint64_t>());
        else
            d = double(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        d = value.get<double>();
        // floor(infinity) equals infinity, so the whole-number test alone would let it through.
        if (!std::isfinite(d) || std::floor(d) != d) {
            what = "expected an integer, got " + DescribeJson(value);
            return false;
        }
    } else {
        what = "expected an integer, got " + DescribeJson(value);
        return false;
    }
    // Must come before the cast, which is undefined for a double outside the int range. 2147483647
    // passes, 2147483648 does not.
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max())) {
        what =
            "integer out of range: " + DescribeJson(value) + " (a 32-bit integer: -2147483648 to 2147483647)";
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
    // Collects the numbers first, so that [1, 2, "x"] does not leave two new components beside an
    // old one. Its size is what limits n to 4.
    float tmp[4];
    for (int i = 0; i < n; ++i) {
        if (!value[std::size_t(i)].is_number()) {
            what = "expected an array of " + std::to_string(n) + " numbers, got " +
                   DescribeJson(value[std::size_t(i)]) + " at position " + std::to_string(i);
            return false;
        }
        std::string why;
        if (!ToFloat(value[std::size_t(i)], tmp[i], why)) {
            what = why + " at position " + std::to_string(i);
            return false;
        }
    }
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}

// Passing &out.x as an array relies on the vector's components being adjacent floats starting at
// x; the Vec3 and Vec4 versions rely on the same.
bool JsonToVec2(const nlohmann::json& value, Vec2& out, std::string& what) {
    return JsonToFloats(value, &out.x, 2, what);
}
bool JsonToVec3(const nlohmann::json& value, Vec3& out, std::string& what) {
    return JsonToFloats(value, &out.x, 3, what);
}
bool JsonToVec4(const nlohmann::json& value, Vec4& out, std::string& what) {
    return JsonToFloats(value, &out.x, 4, what);
}

bool ReadRegularFile(const std::string& path, std::string& out, std::string& error) {
    // Non-blocking, so that a FIFO without a writer cannot hold the open; the check comes before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open the file (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = path + (folder ? ": is a folder, not a file"
                               : ": not a regular file (a FIFO, socket or device); refused");
        return false;
    }
    // Cleared only once the file is accepted: a refused file leaves the caller's text alone, while
    // a failed read leaves the part read so far.
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the call before it read anything; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before close, which may change errno.
            error = path + ": cannot read the file (" + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
        // Zero bytes means end of file, so an empty file succeeds with empty text.
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!ReadRegularFile(path, text, error)) return false;
    try {
        // When parse throws, the assignment does not happen and the caller's document keeps its
        // old value. Empty text is a parse error too.
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = path + ": not valid JSON: " + e.what();
        return false;
    }
    if (JsonDeeperThan(out, kMaxJsonDepth)) {
        // Drops the refused document, so that a caller cannot go on to walk it recursively.
        out = nullptr;
        error = path + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                " levels of arrays and objects (the limit of a content file)";
        return false;
    }
    return true;
}

}  // namespace engine
