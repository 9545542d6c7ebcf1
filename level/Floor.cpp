#include "level/Floor.h"

#include "engine/anim/Renderer.h"
#include "engine/content/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

void Floor::Reflect(engine::Fields& f) {
    f.Field("topAligned", topAligned);
    f.Field("shadowTop", shadowTop);
    f.Field("shadowHalf", shadowHalf);
}

void Floor::OnEnable() { Fit(); }

void Floor::Fit() {
    engine::Renderer* renderer = gameObject().GetComponent<engine::Renderer>();
    if (!renderer) return;
    // The drawn floor is the walked one.
    if (const auto* box = gameObject().GetComponent<engine::BoxCollider>()) {
        const engine::Vec3 at =
            topAligned ? box->center + engine::Vec3(0, box->size.y * 0.5f, 0) : box->center;
        renderer->SetLocal(glm::scale(glm::translate(engine::Mat4(1.0f), at), box->size));
    }
    renderer->SetFloor(shadowTop, shadowHalf);
}

}  // namespace skycrowd
