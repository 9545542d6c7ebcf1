#pragma once
// CameraParallax: turns a camera slightly with the device's rotation rate, for a parallax effect.
//
// Every frame the rate (radians per second, read as degrees) times smoothSpeed and the frame time is added
// to two angles: the yaw of m_CameraParent and the pitch of this object, each clamped to its range. The
// angles integrate the rate and stop at the limits; nothing pulls them back to 0.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

class CameraParallax : public engine::Component {
  public:
    ENGINE_COMPONENT(CameraParallax)

    /// Angle changes of one frame, degrees.
    struct InputData {
        float vertical = 0.0f;
        float horizontal = 0.0f;
    };

    /// Turned about its local y axis; while empty only the pitch moves.
    engine::Ref<engine::GameObject> m_CameraParent;
    /// Gain from rotation rate to angle change.
    float smoothSpeed = 5.0f;
    /// (min, max) degrees of this object's local pitch and of the parent's local yaw.
    engine::Vec2 m_XAngleMinMax{-3.0f, 3.0f};
    engine::Vec2 m_YAngleMinMax{-3.0f, 3.0f};

    /// vertical = −(rate.x × smoothSpeed × frame time), horizontal = −(rate.y × smoothSpeed × frame time).
    InputData GetInputData() const;
    /// Maps 0..360 to −180..180: angle − 360 above 180, else angle.
    static float FixAngle(float angle);
    static engine::Vec3 FixEulerAngles(engine::Vec3 angles);

    void Reflect(engine::Fields& f) override;
    /// Asks for the gyroscope.
    void Start() override;
    void Update() override;
};

}  // namespace skycrowd
