/*
 * Polls the first gyroscope SDL can open and passes each reading to the static engine::Tilt,
 * searching for the sensor on the first Feed after Tilt is enabled.
 */
#include "app/WindowGyro.h"

#include <SDL.h>

#include "engine/input/Tilt.h"

namespace skycrowd::app {

void WindowGyro::Open() {
    // Set before anything can fail, so a machine without a gyroscope is searched once and not
    // every frame.
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    subsystem_ = true;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        if (SDL_Sensor* s = SDL_SensorOpen(i)) {
            sensor_ = s;
            return;
        }
    }
}

void WindowGyro::Feed() {
    if (!engine::Tilt::enabled()) return;
    if (!tried_) Open();
    float rate[3] = {0.0f, 0.0f, 0.0f};
    if (sensor_) {
        SDL_SensorUpdate();
        // A failed read counts as no rotation.
        if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), rate, 3) != 0)
            rate[0] = rate[1] = rate[2] = 0.0f;
    }
    engine::Tilt::SetRotationRate({rate[0], rate[1], rate[2]});
}

WindowGyro::~WindowGyro() {
    if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

}  // namespace skycrowd::app
