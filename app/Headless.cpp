/*
 * Runs the game with a host that keeps the base class's fixed frame time and draws nothing, until
 * the driver says it is over.
 */
#include "app/Headless.h"

#include <chrono>
#include <thread>

#include "app/Driver.h"
#include "engine/scene/World.h"

namespace skycrowd::app {

namespace {

class HeadlessHost : public Host {
  public:
    bool Reports() const override { return true; }
};

}  // namespace

int RunHeadless(const Options& o) {
    HeadlessHost host;
    Driver driver(o, host);
    if (driver.Begin()) {
        using Clock = std::chrono::steady_clock;
        // Waits are measured from here, so delays do not add up: at 50 fps, world frame 100 is due
        // 2 s after this.
        const auto began = Clock::now();
        const auto dt = std::chrono::duration<double>(1.0 / double(o.fps));
        while (driver.Frame())
            if (o.watch)
                std::this_thread::sleep_until(std::chrono::time_point_cast<Clock::duration>(
                    began + double(driver.game().world().frameCount()) * dt));
    }
    return driver.End();
}

}  // namespace skycrowd::app
