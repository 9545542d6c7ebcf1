/*
 * Holds the process-wide service registry, built on first use.
 */
#include "engine/platform/Platform.h"

namespace engine {

Platform& Platform::Get() {
    static Platform platform;
    return platform;
}

void Platform::Reset() {
    *this = Platform();
}

}  // namespace engine
