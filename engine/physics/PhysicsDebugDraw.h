#pragma once
// Private to engine/physics: a Bullet debug drawer that collects lines into a DebugGeometry.
#include <LinearMath/btIDebugDraw.h>

#include "engine/core/DebugGeometry.h"

namespace engine {

class LineCollector final : public btIDebugDraw {
  public:
    explicit LineCollector(DebugGeometry& out) : out_(out) {}

    /// Colour of the next lines, whatever colour Bullet passes (it draws every shape in the one it is given).
    void SetColor(Color c) { color_ = c; }

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { mode_ = mode; }
    int getDebugMode() const override { return mode_; }

  private:
    DebugGeometry& out_;
    Color color_{1.0f};
    int mode_ = DBG_DrawWireframe;
};

}  // namespace engine
