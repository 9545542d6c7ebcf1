#pragma once
// TriangleGridCreator: rows of formation points that widen by one point a row up to a maximum width, for
// placing units and enemies by eye in the level editor. Nothing in the game reads the points.
#include <vector>

#include "crowd/FormationMarker.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class TriangleGridCreator : public engine::Component {
  public:
    ENGINE_COMPONENT(TriangleGridCreator)

    /// Scene: the first row's position relative to the object, units.
    engine::Vec3 offsetPosition{0.0f};
    /// Scene: spacing of rows, units; rows go towards -z.
    float ZDistance = 1.0f;
    /// Scene: spacing of points within a row, units.
    float XDistance = 1.0f;
    /// Scene: rows are numbered from 1 and stay below this (13 rows with the default).
    int MaxZSize = 14;
    /// Scene: most points in a row.
    int MaxYSize = 4;
    /// Scene: most points in all.
    int MaxPoints = 100;
    /// Scene (kept with the level): the points, relative to the object's position. Rows of odd width
    /// repeat a point, as authored.
    std::vector<engine::Vec3> points;

    void Reflect(engine::Fields& fields) override;
    void Start() override;

    /// Rebuilds `points`; also the level editor's hook after an edit.
    void CreateGrid();
    void OnEdited() { CreateGrid(); }

    /// Spheres of radius 2 at the object's world position + each point.
    std::vector<FormationMarker> Markers() const;
};

}  // namespace skycrowd
