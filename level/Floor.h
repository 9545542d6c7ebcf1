#pragma once
// Floor: a walked slab that draws at the size of its object's box collider and catches the figures'
// shadows. On enable it shapes the object's Renderer: the unit mesh scaled to the collider's size, with
// the mesh's top face on the collider's top (`topAligned`, ground and arena) or its centre on the
// collider's centre (tiles); without a collider the mesh keeps its own size (the start pad).
#include "engine/content/ComponentRegistry.h"

namespace skycrowd {

class Floor : public engine::Component {
  public:
    ENGINE_COMPONENT(Floor)

    /// Scene: the mesh's top face (y 0) lies on the collider's top; else the mesh is centred on the box.
    bool topAligned = true;
    /// Scene: the face shadows land on, in mesh units: its height (local y) and half extent. [Limit: 0.001 to
    /// 1000]
    float shadowTop = 0.0f;
    float shadowHalf = 0.5f;

    void Reflect(engine::Fields& fields) override;
    void OnEnable() override;
    /// Shapes the renderer again (after an edit of these fields or of the collider).
    void Fit();
    /// A floor draws through its object's Renderer.
    void Validate(engine::ValidationReport& report) const override;
};

}  // namespace skycrowd
