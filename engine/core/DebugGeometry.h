#pragma once
// DebugGeometry: lines and triangles in world space that a library lays out to show its state (navigation
// surfaces, physics shapes, game rules) and any host draws over its picture (engine/render's
// DebugGeometryPass draws them in the window). Plain data: filling it needs no GL and no window.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct DebugLine {
    Vec3 a, b;
    Color color;
};

struct DebugTriangle {
    Vec3 a, b, c;
    Color color;
};

struct DebugGeometry {
    std::vector<DebugLine> lines;
    std::vector<DebugTriangle> triangles;

    void Line(Vec3 a, Vec3 b, Color color) { lines.push_back({a, b, color}); }
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Color color) { triangles.push_back({a, b, c, color}); }
    /// Two triangles a-b-c, a-c-d.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
        Triangle(a, b, c, color);
        Triangle(a, c, d, color);
    }
    bool empty() const { return lines.empty() && triangles.empty(); }
    void Clear() {
        lines.clear();
        triangles.clear();
    }
};

}  // namespace engine
