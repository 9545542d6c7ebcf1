/*
 * Passes each segment Bullet draws to the DebugGeometry, in the colour last set.
 */
#include "engine/physics/PhysicsDebugDraw.h"

namespace engine {

void LineCollector::drawLine(const btVector3& from, const btVector3& to, const btVector3&) {
    out_.Line(Vec3(from.x(), from.y(), from.z()), Vec3(to.x(), to.y(), to.z()), color_);
}

}  // namespace engine
