#pragma once

namespace engine {

/// CPUs this process may run on (its affinity mask, which `taskset` and container limits narrow), at
/// least 1. Size worker pools by this, not by the machine's count: on a machine with 15 cores a process
/// pinned to two that starts 15 workers only makes them queue.
int UsableCpus();

}  // namespace engine
