/*
 * Converts eases to and from their names by position in one table, whose order must match the Ease
 * enumerators.
 */
#include "engine/tween/Ease.h"

#include <iterator>

namespace engine {
namespace {

constexpr const char* kNames[] = {"Linear",    "InSine",  "OutSine",  "InOutSine",  "InQuad",  "OutQuad",
                                  "InOutQuad", "InCubic", "OutCubic", "InOutCubic", "OutBack", "InBack"};

}  // namespace

const char* EaseName(Ease ease) {
    const auto i = static_cast<std::size_t>(ease);
    // A value past the table, such as a cast 12, reads as Linear.
    return i < std::size(kNames) ? kNames[i] : "Linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace engine
