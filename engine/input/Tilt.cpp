/*
 * Keeps the latest rotation rate behind an on/off switch, shared by the whole process.
 */
#include "engine/input/Tilt.h"

namespace engine {
namespace {

bool g_enabled = false;
Vec3 g_rate{0.0f};

}  // namespace

void Tilt::Enable() {
    g_enabled = true;
}
bool Tilt::enabled() {
    return g_enabled;
}
Vec3 Tilt::rotationRate() {
    return g_enabled ? g_rate : Vec3(0.0f);
}
void Tilt::SetRotationRate(Vec3 radiansPerSecond) {
    // Stored even while disabled; rotationRate() hides it.
    g_rate = radiansPerSecond;
}

void Tilt::Reset() {
    g_enabled = false;
    g_rate = Vec3(0.0f);
}

}  // namespace engine
