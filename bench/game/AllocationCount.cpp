// Replaces the global allocation functions with counting ones that forward to malloc/free.
#include "bench/game/AllocationCount.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace {

// Goes up by one for each request, before malloc is tried, so a request that then fails counts
// too. Frees leave it alone. Relaxed order is enough because the count guards no other data.
std::atomic<std::uint64_t> g_allocations{0};

// Where allocations come from while recording (bench::RecordAllocationSites): raw return addresses.
constexpr int kSiteDepth = 12;
constexpr int kMaxSites = 400;
// Fixed storage, so that keeping a stack makes no allocation of its own. Row i is valid for i
// below g_siteCount, and g_siteDepths[i] tells how many of its addresses are filled.
void* g_sites[kMaxSites][kSiteDepth];
int g_siteDepths[kMaxSites];
int g_siteCount = 0;
bool g_recording = false;
thread_local bool t_inside = false;

// The first stacks win: once the table is full, later allocations are still counted but not kept.
// t_inside stops the recursion if backtrace itself comes back here through operator new on the
// same thread.
void Record() {
    if (!g_recording || t_inside || g_siteCount >= kMaxSites) return;
    t_inside = true;
    g_siteDepths[g_siteCount] = backtrace(g_sites[g_siteCount], kSiteDepth);
    ++g_siteCount;
    t_inside = false;
}

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    const std::size_t a = std::max(std::size_t(align), sizeof(void*));
    // aligned_alloc needs a size that is a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace bench {
std::uint64_t AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

void RecordAllocationSites(bool on) {
    if (on) {
        void* warm[2];
        backtrace(warm, 2);  // the first call loads the unwinder, which allocates
    }
    // Switching off keeps the stacks, and switching on again appends to them.
    g_recording = on;
}

int AllocationSiteCount() {
    return g_siteCount;
}

void DropAllocationSitesFrom(int count) {
    // With 9 stacks kept, a count of 5 leaves rows 0 to 4, and the next recording overwrites row
    // 5. A count at or above the present one changes nothing.
    if (count < g_siteCount) g_siteCount = count;
}

void PrintAllocationSites(int fd) {
    for (int i = 0; i < g_siteCount; ++i) {
        const char line[] = "--- allocation\n";
        if (write(fd, line, sizeof line - 1) < 0) return;
        // Writes straight to the descriptor, without the malloc that backtrace_symbols would need.
        backtrace_symbols_fd(g_sites[i], g_siteDepths[i], fd);
    }
}
}  // namespace bench

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Allocate reports failure by throwing, which must not leave a noexcept function, so it becomes
// null here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
// free takes memory from both malloc and aligned_alloc, so the forms below can ignore size and
// alignment.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
