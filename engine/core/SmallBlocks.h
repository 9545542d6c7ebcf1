#pragma once
// Recycled small blocks for what the frame loop makes and unmakes again and again (routine frames, the
// routine scheduler's map nodes): once a size has been seen, making another costs no call to the global
// allocator. Blocks are kept per thread in size classes of 32 bytes up to 2 KiB; larger requests go
// straight to operator new. A block may be freed on another thread than the one that made it. Under the
// address sanitizer every request goes to operator new, so that use after free is still caught.
#include <cstddef>

namespace engine {

namespace SmallBlocks {
void* Allocate(std::size_t size);
/// `size` as given to Allocate.
void Free(void* block, std::size_t size) noexcept;
}  // namespace SmallBlocks

/// Allocator for standard containers whose nodes come and go in the frame loop (node-based maps).
template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(SmallBlocks::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { SmallBlocks::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine
