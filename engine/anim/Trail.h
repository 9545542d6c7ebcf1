#pragma once
// Trail: the ribbon left behind a moving object, as headless state. While emitting it records the
// object's world position once a frame (in LateUpdate, after navigation has moved it) whenever it has
// moved at least `minVertexDistance`; points older than `time` seconds are dropped, emitting or not.
#include <cstddef>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

class Trail : public Component {
  public:
    ENGINE_COMPONENT(Trail)
    bool LateUpdateOnlyDrawn() const override { return true; }

    struct Point {
        Vec3 position;  // world
        double born;    // game time, seconds
    };
    /// At most this many points are kept; the oldest go first.
    static constexpr std::size_t kMaxPoints = 64;

    /// Scene: records new points.
    bool emitting = true;
    /// Scene: factor on the drawn width, >= 0.
    float widthMultiplier = 1.0f;
    /// Scene: seconds a point lives, >= 0.
    float time = 0.5f;
    /// Scene: units moved before a new point is recorded, >= 0.
    float minVertexDistance = 0.1f;
    /// Scene: ribbon colour, for drawing.
    Color color{1, 1, 1, 1};

    void Reflect(Fields& fields) override;
    void LateUpdate() override;
    /// Listed in the world's Drawables while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;

    /// Oldest first.
    const std::vector<Point>& points() const { return points_; }
    void Clear() { points_.clear(); }

  private:
    std::vector<Point> points_;
};

}  // namespace engine
