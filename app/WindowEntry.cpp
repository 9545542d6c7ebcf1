// The window module's entry points, looked up by name by the binary (app/WindowModule.cpp).
#include "app/Window.h"
#include "app/WindowModule.h"

extern "C" __attribute__((visibility("default"))) const char* skycrowd_window_stamp() {
    static const std::string stamp =
        skycrowd::app::WindowModuleStamp(SKYCROWD_VERSION, sizeof(skycrowd::app::Options));
    return stamp.c_str();
}

extern "C" __attribute__((visibility("default"))) int skycrowd_window_run(const skycrowd::app::Options* o,
                                                                          double moduleLoadMs) {
    return skycrowd::app::RunWindow(*o, moduleLoadMs);
}
