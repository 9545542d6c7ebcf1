#pragma once
// The order opaque meshes are drawn in. A software renderer shades a pixel for every fragment that passes
// the depth test when it is drawn, so drawing what is nearest first saves shading what it hides: the
// crowd's figures before the floors they stand on, the nearer figures before the farther ones.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshLibrary.h"

namespace engine::render {

/// Every mesh kind once: the parts of stick figures first, finest first (they are the largest on screen,
/// so mostly the nearest), then the other kinds in MeshId order. Only the order of kinds that never lie
/// in one plane changes, so a tie of depths still resolves as before.
std::array<MeshId, kMeshCount> OpaqueDrawOrder();

/// Sorts `items` nearest to `eye` first by `position(item)`; items as near keep their order.
template <class T, class Position>
void SortNearestFirst(std::vector<T>& items, Vec3 eye, Position position) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        const Vec3 da = position(a) - eye, db = position(b) - eye;
        return glm::dot(da, da) < glm::dot(db, db);
    });
}

}  // namespace engine::render
