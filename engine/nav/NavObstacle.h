#pragma once
// NavObstacle: a box or an upright cylinder that agents go around.
//
// While enabled on an active object the obstacle is carved out of every surface whose area it overlaps
// (plus the surface's agentRadius around it); the carving takes effect at the next navigation step, and
// agents whose paths crossed it plan new ones. Sizes are in the object's local units and scale with its
// world scale. A moved or rotated obstacle is carved again at its new pose. An obstacle that does not
// stand upright on a surface is carved as its bounding box in that surface's frame.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class NavSurface;
class NavSystem;

class NavObstacle : public Component {
public:
    ENGINE_COMPONENT(NavObstacle)
    NavObstacle();
    ~NavObstacle() override;

    enum class Shape { Box, Cylinder };
    Shape shape = Shape::Box;
    /// Centre of the volume relative to the object's origin, local units.
    Vec3 center{0.0f};
    /// Box edge lengths, local units. [Limit: >= 0]
    Vec3 size{1.0f};
    /// Cylinder radius (about local y) and full height along local y, local units. [Limit: >= 0]
    float radius = 0.5f;
    float height = 2.0f;

    /// Surfaces it is carved into now (for tests and the inspector).
    int carvedSurfaceCount() const { return int(carvings_.size()); }

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavSystem;
    struct Carving {
        NavSurface* surface;
        unsigned int ref;  // the surface's tile-cache obstacle
    };
    // What the carvings were made from; any change carves again.
    struct Pose {
        Shape shape;
        Vec3 center, size;
        float radius, height;
        std::uint64_t transformVersion;
        bool operator==(const Pose&) const = default;
    };
    std::vector<Carving> carvings_;
    Pose carvedPose_{};
    bool dirty_ = true;
    bool registered_ = false;
};

}  // namespace engine
