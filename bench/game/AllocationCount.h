#pragma once
// Counts the heap allocations made through operator new in this process (the benchmark's own replacement
// of the global allocation functions), so that a benchmark can report allocations a frame.
#include <cstdint>

namespace bench {

/// Allocations made so far by any thread.
std::uint64_t AllocationCount();

/// While on, the call stacks of allocations are kept (the first few hundred), for PrintAllocationSites.
void RecordAllocationSites(bool on);
/// The number of kept call stacks, and forgetting those kept after a given number.
int AllocationSiteCount();
void DropAllocationSitesFrom(int count);
/// Writes the kept call stacks (raw addresses with their objects) to a file descriptor.
void PrintAllocationSites(int fd);

}  // namespace bench
