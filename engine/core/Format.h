#pragma once
// "{0}"-style composite formats from scene data. A malformed format never throws: the text is shown as is.
#include <fmt/args.h>
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace engine {

template <class... A>
std::string Format(std::string_view format, const A&... args) {
    try {
        return fmt::format(fmt::runtime(format), args...);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

}  // namespace engine
