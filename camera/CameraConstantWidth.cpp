/*
 * Records the camera's authored size, vertical field of view and aspect ratio in Start, and
 * derives the view from those records in Update. Since Update does not build on the values it
 * wrote last time, changes do not add up over frames. If Start finds no camera, Update returns at
 * once.
 */
#include "camera/CameraConstantWidth.h"

#include <cmath>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

void CameraConstantWidth::Reflect(engine::Fields& f) {
    f.Field("m_DefaultResolution", m_DefaultResolution);
    f.Field("m_WidthOrHeight", m_WidthOrHeight);
}

float CameraConstantWidth::CalcVerticalFov(float hFovInDeg, float aspectRatio) {
    const float hFovInRads = hFovInDeg * engine::kDeg2Rad;
    const float vFovInRads = 2.0f * std::atan(std::tan(hFovInRads / 2.0f) / aspectRatio);
    return vFovInRads * engine::kRad2Deg;
}

void CameraConstantWidth::Start() {
    m_Camera = gameObject().GetComponent<engine::Camera>();
    const engine::Camera* camera = m_Camera.get();
    if (!camera) {
        engine::Log::Error("CameraConstantWidth on '" + gameObject().name() + "': no Camera on the object");
        return;
    }
    m_InitialSize = camera->orthographicSize;
    m_TargetAspect = m_DefaultResolution.x / m_DefaultResolution.y;
    m_InitialFov = camera->fieldOfView;
    // The inverse aspect turns the formula round: at 720 x 1280 (aspect 0.5625) a vertical 60
    // degrees gives about 36 horizontally.
    m_HorizontalFov = CalcVerticalFov(m_InitialFov, 1.0f / m_TargetAspect);
}

void CameraConstantWidth::Update() {
    engine::Camera* camera = m_Camera.get();
    if (!camera) return;
    const float blend = engine::Clamp01(m_WidthOrHeight);
    if (camera->orthographic) {
        // Keeps size times aspect constant: size 5 authored at 0.5625 becomes 6.25 at aspect 0.45,
        // and blend 0.5 then gives 5.625.
        const float size = m_InitialSize * (m_TargetAspect / camera->aspect());
        camera->orthographicSize = size + (m_InitialSize - size) * blend;
    } else {
        const float fov = CalcVerticalFov(m_HorizontalFov, camera->aspect());
        camera->fieldOfView = fov + (m_InitialFov - fov) * blend;
    }
}

}  // namespace skycrowd
