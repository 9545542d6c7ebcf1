#pragma once
// SkyLook: the colours of a level's sky and of the land far below it, for the window renderer. A level
// scene holds at most one; without one the renderer's own colours are used. It lists itself with the
// world's drawables while enabled, so the renderer finds it without a walk.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

class SkyLook : public Component {
  public:
    ENGINE_COMPONENT(SkyLook)

    /// Scene: the sky straight up.
    Color top{0.30f, 0.56f, 0.93f, 1.0f};
    /// Scene: the sky at the horizon, also the colour of the fog.
    Color horizon{0.80f, 0.90f, 0.99f, 1.0f};
    /// Scene: the land far below the track.
    Color land{0.50f, 0.70f, 0.52f, 1.0f};

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
