/*
 * Counts the affinity mask when it can be read, otherwise the online processors, where sysconf's
 * -1 becomes 1.
 */
#include "engine/core/Cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace engine {

int UsableCpus() {
    if (!kHasThreads) return 1;
#ifdef CPU_COUNT
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace engine
