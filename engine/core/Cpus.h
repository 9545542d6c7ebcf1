#pragma once
#include <future>

namespace engine {

/// CPUs this process may run on (its affinity mask, which `taskset` and container limits narrow), at
/// least 1. Size worker pools by this, not by the machine's count: on a machine with 15 cores a process
/// pinned to two that starts 15 workers only makes them queue. 1 where the process has no threads.
int UsableCpus();

/// Whether the process may start threads. The browser build has none (a page served without cross-origin
/// isolation has no shared memory): work done beside the frame on the desktop runs inline there.
#ifdef __EMSCRIPTEN__
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

/// How std::async starts work meant to run beside the frame: on a thread of its own, or, without threads,
/// deferred to whoever first waits for it (so a poll with wait_for reads it as not ready until then).
inline std::launch WorkerLaunch() {
    return kHasThreads ? std::launch::async : std::launch::deferred;
}

}  // namespace engine
