#pragma once
// Tilt: the device's rotation-rate sensor (gyroscope).
//
// The window app (app/WindowGyro) feeds the sensor's readings with SetRotationRate once per frame, before
// World::Step, and only after Enable() was asked for (it reads enabled() to decide whether to open the
// sensor). A device without the sensor, and every headless run, reads zero.
#include "engine/core/Math.h"

namespace engine {

class Tilt {
  public:
    /// Asks for the sensor; until then rotationRate() reads zero. Idempotent.
    static void Enable();
    static bool enabled();

    /// Radians per second about the device's x, y and z axes, bias removed; zero while not enabled.
    static Vec3 rotationRate();
    /// For the app and tests: the latest reading (radians per second, bias removed).
    static void SetRotationRate(Vec3 radiansPerSecond);

    /// Back to the start state: not enabled, zero rate (between tests).
    static void Reset();
};

}  // namespace engine
