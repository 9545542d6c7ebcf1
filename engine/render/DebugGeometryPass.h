#pragma once
// DebugGeometryPass: draws a DebugGeometry (engine/core/DebugGeometry.h) over the picture in the bound
// framebuffer: triangles, then lines, blended by their alpha, with no depth test (what they show is often
// inside or under the meshes). Needs a current GL 3.3 core context; main thread only.
#include <string>

#include "engine/core/DebugGeometry.h"
#include "engine/core/Math.h"

namespace engine::render {

class DebugGeometryPass {
  public:
    DebugGeometryPass() = default;
    ~DebugGeometryPass() = default;  // Shutdown frees the GL objects while the context is current
    DebugGeometryPass(const DebugGeometryPass&) = delete;
    DebugGeometryPass& operator=(const DebugGeometryPass&) = delete;

    /// `viewProjection`: world to clip space (Camera::projectionMatrix() * viewMatrix()). The GL objects
    /// are made on the first call; false with a message when the driver refuses them (then nothing is
    /// drawn, and later calls return the same message).
    bool Draw(const DebugGeometry& geometry, const Mat4& viewProjection, std::string& error);
    void Shutdown();

  private:
    bool Init(std::string& error);

    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int viewProjection_ = -1;
    std::string failed_;
};

}  // namespace engine::render
