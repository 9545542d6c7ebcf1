/*
 * Samples the object's position into a short list of timed points, oldest first, and expires them
 * by age.
 */
#include "engine/anim/Trail.h"

#include <algorithm>

#include "engine/content/Fields.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/World.h"

namespace engine {

void Trail::Reflect(Fields& f) {
    f.Field("emitting", emitting);
    f.Field("widthMultiplier", widthMultiplier);
    f.Field("time", time);
    f.Field("minVertexDistance", minVertexDistance);
    f.Field("color", color);
}

void Trail::OnEnable() {
    Drawables::Of(world()).trails.Add(this);
}

void Trail::OnDisable() {
    if (Drawables* d = world().GetSystem<Drawables>()) d->trails.Remove(this);
}

void Trail::LateUpdate() {
    // The points only feed the picture.
    if (!world().drawn()) {
        points_.clear();
        return;
    }
    const double now = world().time();
    const double oldest = now - double(std::max(time, 0.0f));
    // Expiry comes before the `emitting` test so that a trail that stops emitting still shrinks
    // away.
    std::erase_if(points_, [&](const Point& p) { return p.born < oldest; });
    if (!emitting) return;
    const Vec3 here = transform().position();
    // Distance is measured from the last recorded point, so slow movement adds up: at 0.04 a frame
    // and a minimum of 0.1, the third frame records.
    if (!points_.empty() && glm::distance(points_.back().position, here) < minVertexDistance) return;
    if (points_.size() >= kMaxPoints) points_.erase(points_.begin());
    points_.push_back({here, now});
}

}  // namespace engine
