#pragma once
// The order opaque meshes are drawn in. A software renderer shades a pixel for every fragment that passes
// the depth test when it is drawn, so drawing what is nearest first saves shading what it hides: round
// things before the floors under them, the nearer before the farther.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshLibrary.h"

namespace engine::render {

/// Every mesh kind once: the round kinds first (sphere, capsule), then the other kinds in MeshId order.
/// Only the order of kinds that never lie in one plane changes, so a tie of depths still resolves as
/// before.
std::array<MeshId, kMeshCount> OpaqueDrawOrder();

/// What SortNearestFirst keeps from one frame to the next, so that sorting allocates only while lists grow.
template <class T>
struct NearestFirstScratch {
    std::vector<std::pair<float, std::uint32_t>> keys;  // squared distance, then the place before sorting
    std::vector<T> sorted;
};

/// Sorts `items` nearest to `eye` first by `position(item)`; items as near keep their order, and an item
/// whose position is not a number goes last.
template <class T, class Position>
void SortNearestFirst(std::vector<T>& items, Vec3 eye, Position position, NearestFirstScratch<T>& scratch) {
    scratch.keys.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Vec3 d = position(items[i]) - eye;
        const float distance = glm::dot(d, d);
        // A NaN would break the ordering that std::sort relies on.
        scratch.keys.emplace_back(distance >= 0.0f ? distance : INFINITY, std::uint32_t(i));
    }
    std::sort(scratch.keys.begin(), scratch.keys.end());
    scratch.sorted.clear();
    for (const auto& [distance, i] : scratch.keys) scratch.sorted.push_back(items[i]);
    items.assign(scratch.sorted.begin(), scratch.sorted.end());
}

}  // namespace engine::render
