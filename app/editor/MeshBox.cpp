/*
 * Makes the function that gives the box around a renderer's mesh, measured from its vertices on
 * first use and then kept by mesh id.
 */
#include "app/editor/MeshBox.h"

#include <map>
#include <utility>

#include "engine/anim/Renderer.h"
#include "engine/render/MeshLibrary.h"

namespace skycrowd::app {

MeshBounds RendererMeshBounds() {
    return [boxes = std::map<int, std::pair<engine::Vec3, engine::Vec3>>()](
               const engine::Renderer& r, engine::Vec3& min, engine::Vec3& max) mutable {
        const engine::render::MeshId id = engine::render::MeshFromName(r.mesh);
        auto it = boxes.find(int(id));
        if (it == boxes.end()) {
            // The box starts inside out so that the first vertex sets both corners. A mesh without
            // vertices leaves it so, and gets a zero box at the origin instead.
            engine::Vec3 lo(1e9f), hi(-1e9f);
            for (const auto& v : engine::render::BuildMesh(id)) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            if (lo.x > hi.x) lo = hi = engine::Vec3(0.0f);
            it = boxes.emplace(int(id), std::make_pair(lo, hi)).first;
        }
        min = it->second.first;
        max = it->second.second;
        return true;
    };
}

}  // namespace skycrowd::app
