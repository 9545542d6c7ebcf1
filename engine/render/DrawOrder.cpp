/*
 * Names the round kinds first, then scans for the others.
 */
#include "engine/render/DrawOrder.h"

namespace engine::render {

std::array<MeshId, kMeshCount> OpaqueDrawOrder() {
    std::array<MeshId, kMeshCount> order{};
    std::size_t n = 0;
    for (MeshId kind : {MeshId::Sphere, MeshId::Capsule}) order[n++] = kind;
    // Fills the array exactly while IsClosedOutward holds for Sphere and Capsule alone.
    for (int i = 0; i < kMeshCount; ++i)
        if (!IsClosedOutward(MeshId(i))) order[n++] = MeshId(i);
    return order;
}

}  // namespace engine::render
