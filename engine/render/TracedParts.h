#pragma once
// The parts of stick figures (a capsule per limb, a ball for the head) are not meshes but rectangles on
// screen that the fragment shader ray-traces: a round capsule or ball, with its own depth. A software
// renderer sets up a triangle on the drawing thread and shades fragments on all the others, so two
// triangles a part instead of dozens took a crowd's figures from most of a frame to little of it.
// No GL here: where the rectangle lies, so that it can be tested.
#include <optional>

#include "engine/core/Math.h"

namespace engine::render {

/// A rectangle in view space (the eye at the origin looking down -z), perpendicular to the view axis:
/// its corners are centre ± u ± v.
struct TracedQuad {
    Vec3 centre;
    Vec3 u, v;
};

/// The rectangle whose image holds the whole image of the capsule from `a` to `b` (view space) of
/// `radius` (a ball when a == b), lying no farther than the capsule's nearest point and not nearer than
/// `nearClip`. Nothing when the capsule reaches the eye's plane (no rectangle in front of the eye holds
/// it) or lies wholly nearer than the near plane. An orthographic view looks along -z from every point.
std::optional<TracedQuad> TracedPartQuad(Vec3 a, Vec3 b, float radius, float nearClip, bool orthographic);

}  // namespace engine::render
