/*
 * Sizes an object's renderer from the box collider beside it, then tells the renderer which face
 * takes shadows. Enabling runs the fit once; nothing here watches the collider, so a later change
 * to it shows only after Fit is called again.
 */
#include "level/Floor.h"

#include "engine/anim/Renderer.h"
#include "engine/content/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"

namespace skycrowd {

void Floor::Reflect(engine::Fields& f) {
    f.Field("topAligned", topAligned);
    f.Field("shadowTop", shadowTop);
    f.Field("shadowHalf", shadowHalf);
    f.Limit("shadowHalf", shadowHalf, {0.001, 1000.0, " units", "; no shadow could land on it"});
}

void Floor::OnEnable() {
    Fit();
}

void Floor::Fit() {
    engine::Renderer* renderer = gameObject().GetComponent<engine::Renderer>();
    if (!renderer) return;
    // The drawn floor is the walked one.
    if (const auto* box = gameObject().GetComponent<engine::BoxCollider>()) {
        const engine::Vec3 at =
            topAligned ? box->center + engine::Vec3(0, box->size.y * 0.5f, 0) : box->center.get();
        // The scale acts on the mesh first, so the offset stays in collider units. A box centred
        // at y 0 with height 2 puts a top-aligned mesh's origin at y 1.
        renderer->SetLocal(glm::scale(glm::translate(engine::Mat4(1.0f), at), box->size));
    }
    renderer->SetFloor(shadowTop, shadowHalf);
}

void Floor::Validate(engine::ValidationReport& r) const {
    if (!gameObject().GetComponent<engine::Renderer>())
        r.Fault(*this, "", "the object has no Renderer; the floor has nothing to size");
}

}  // namespace skycrowd
