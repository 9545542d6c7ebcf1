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

    /// The colours of a level without a SkyLook, and of one whose file leaves a colour out.
    static constexpr Color kTop{0.30f, 0.56f, 0.93f, 1.0f};
    static constexpr Color kHorizon{0.80f, 0.90f, 0.99f, 1.0f};
    static constexpr Color kLand{0.50f, 0.70f, 0.52f, 1.0f};

    /// Scene: the sky straight up.
    Color top = kTop;
    /// Scene: the sky at the horizon, also the colour of the fog.
    Color horizon = kHorizon;
    /// Scene: the land far below the track.
    Color land = kLand;

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
