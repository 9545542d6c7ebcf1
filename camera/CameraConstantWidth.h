#pragma once
// CameraConstantWidth: adapts the camera on its object to the screen's aspect ratio so that the view keeps
// the width (m_WidthOrHeight 0) or the height (1) it was authored for at m_DefaultResolution, or a blend.
// Perspective cameras get a new vertical field of view, orthographic ones a new size, every frame.
#include "engine/camera/Camera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class CameraConstantWidth : public engine::Component {
  public:
    ENGINE_COMPONENT(CameraConstantWidth)

    /// (width, height) pixels of the screen the view was authored for; both > 0.
    engine::Vec2 m_DefaultResolution{720.0f, 1280.0f};
    /// 0 keeps the authored width, 1 the authored height; clamped to 0..1 when used.
    float m_WidthOrHeight = 0.0f;

    /// Taken on the first frame.
    engine::Ref<engine::Camera> m_Camera;
    float m_InitialSize = 0.0f;
    float m_TargetAspect = 0.0f;
    /// Degrees.
    float m_InitialFov = 0.0f;
    /// Degrees; replaced on the first frame by the horizontal field of view of m_InitialFov at
    /// m_TargetAspect.
    float m_HorizontalFov = 120.0f;

    /// 2 atan(tan(hFovInDeg / 2) / aspectRatio), degrees. With width / height it turns a horizontal field
    /// of view into the vertical one; with height / width the other way round.
    static float CalcVerticalFov(float hFovInDeg, float aspectRatio);

    void Reflect(engine::Fields& f) override;
    void Start() override;
    void Update() override;
};

}  // namespace skycrowd
