/*
 * Adds each frame's tilt change to angles read back from the transforms, clamps the sums and
 * writes them back. The component stores no angle itself, so the transforms are the only state and
 * a rotation set elsewhere is picked up on the next frame. Start has to enable the sensor before
 * the rates mean anything.
 */
#include "camera/CameraParallax.h"

#include "engine/content/Fields.h"
#include "engine/input/Tilt.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

// std::clamp is undefined for a range authored the wrong way round; this one stays defined (min wins).
float ClampRange(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace

void CameraParallax::Reflect(engine::Fields& f) {
    f.Field("m_CameraParent", m_CameraParent);
    f.Field("smoothSpeed", smoothSpeed);
    f.Field("m_XAngleMinMax", m_XAngleMinMax);
    f.Field("m_YAngleMinMax", m_YAngleMinMax);
}

void CameraParallax::Start() {
    engine::Tilt::Enable();
}

CameraParallax::InputData CameraParallax::GetInputData() const {
    const engine::Vec3 rate = engine::Tilt::rotationRate();
    const float dt = world().deltaTime();
    // In field order, vertical then horizontal: a rate.x of 0.1 with smoothSpeed 5 and a 0.02 s
    // frame gives a vertical change of -0.01.
    return {-(rate.x * smoothSpeed * dt), -(rate.y * smoothSpeed * dt)};
}

float CameraParallax::FixAngle(float angle) {
    // Needed before clamping: 358 means -2, but compared raw with a -3..3 range it would jump to
    // 3. It subtracts one turn at most, so the input has to lie within 0..360.
    return angle > 180.0f ? angle - 360.0f : angle;
}

engine::Vec3 CameraParallax::FixEulerAngles(engine::Vec3 angles) {
    return {FixAngle(angles.x), FixAngle(angles.y), FixAngle(angles.z)};
}

void CameraParallax::Update() {
    const InputData d = GetInputData();

    if (engine::GameObject* parent = m_CameraParent.get()) {
        engine::Transform& t = parent->transform();
        const engine::Vec3 e = t.localEulerAngles();
        const float yaw = ClampRange(d.horizontal + FixAngle(e.y), m_YAngleMinMax.x, m_YAngleMinMax.y);
        t.SetLocalEulerAngles({FixAngle(e.x), yaw, FixAngle(e.z)});
    }

    engine::Transform& own = transform();
    const engine::Vec3 e = own.localEulerAngles();
    const float pitch = ClampRange(d.vertical + FixAngle(e.x), m_XAngleMinMax.x, m_XAngleMinMax.y);
    own.SetLocalEulerAngles({pitch, FixAngle(e.y), FixAngle(e.z)});
}

}  // namespace skycrowd
