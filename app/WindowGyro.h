#pragma once
// WindowGyro: feeds engine::Tilt from SDL's sensor API. Once the game has asked for the gyroscope
// (Tilt::Enable, e.g. a parallax camera's first frame), the first SDL_SENSOR_GYRO device is opened;
// every frame before the step its latest reading (radians per second about the device's x, y and z
// axes, as the platform's calibrated sensor reports it) becomes Tilt's rotation rate. A machine without
// a gyroscope (desktops) reads zero.
#include <memory>

namespace skycrowd::app {

class WindowGyro {
  public:
    WindowGyro() = default;
    WindowGyro(const WindowGyro&) = delete;
    WindowGyro& operator=(const WindowGyro&) = delete;
    ~WindowGyro();

    /// Once a frame, before World::Step.
    void Feed();
    /// True once a gyroscope is open.
    bool hasSensor() const { return sensor_ != nullptr; }

  private:
    void Open();

    bool tried_ = false;      // the sensor is looked for once, when first asked for
    bool subsystem_ = false;  // SDL_INIT_SENSOR was initialised by us
    void* sensor_ = nullptr;  // SDL_Sensor
};

}  // namespace skycrowd::app
