#pragma once
// SexanglePositionCreator: a hexagon of formation points in rings around its object, for placing units
// and enemies by eye in the level editor. Nothing in the game reads the points.
#include <vector>

#include "crowd/FormationMarker.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class SexanglePositionCreator : public engine::Component {
  public:
    ENGINE_COMPONENT(SexanglePositionCreator)

    /// Scene: rings around the centre point; below 1 only the centre.
    int radius = 1;
    /// Scene: spacing of neighbouring points, units.
    float distance = 1.0f;
    /// Scene: shift of the whole pattern from the object's position, units.
    engine::Vec3 offset{0.0f};
    /// Scene (kept with the level): the pattern in unit spacing around (0, 0, 0) in the plane y = 0:
    /// centre, the centre column, then the columns at x = 0.866 c and at x = -0.866 c, c = 1..radius,
    /// each from its highest z down. 3 radius² + 3 radius + 1 points.
    std::vector<engine::Vec3> points;

    void Reflect(engine::Fields& fields) override;
    void Start() override;

    /// Rebuilds `points`; also the level editor's hook after an edit.
    void GeneratePoints();
    void OnEdited() { GeneratePoints(); }

    /// The points in world space: position + offset + (z, y, -x) × distance (columns across the track),
    /// ordered by world z, ascending; equal z keep their list order.
    std::vector<engine::Vec3> Points() const;
    /// Spheres of radius 0.1 at Points(), grey from black (first) towards white (last).
    std::vector<FormationMarker> Markers() const;
};

}  // namespace skycrowd
