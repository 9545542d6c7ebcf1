#include "engine/core/SmallBlocks.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace engine::SmallBlocks {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

namespace {

constexpr std::size_t kGranule = 32;
constexpr std::size_t kClasses = 64;

struct Block {
    Block* next;
};
// Trivially destructible, so it stays usable to the thread's very end: blocks freed after the closer ran
// (by other thread-local or static destructors) go back to operator delete.
struct Lists {
    Block* head[kClasses];
    bool closed;
};
constinit thread_local Lists t_lists{};

struct Closer {
    ~Closer() {
        for (Block*& head : t_lists.head)
            while (Block* b = head) {
                head = b->next;
                ::operator delete(b);
            }
        t_lists.closed = true;
    }
};
thread_local Closer t_closer;

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    const std::size_t c = ClassOf(size);
    if (!kRecycle || c >= kClasses || t_lists.closed) return ::operator new(size);
    if (Block* b = t_lists.head[c]) {
        t_lists.head[c] = b->next;
        return b;
    }
    return ::operator new((c + 1) * kGranule);
}

void Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    const std::size_t c = ClassOf(size);
    if (!kRecycle || c >= kClasses || t_lists.closed) {
        ::operator delete(block);
        return;
    }
    (void)&t_closer;  // registers the thread's closer before its first kept block
    Block* b = static_cast<Block*>(block);
    b->next = t_lists.head[c];
    t_lists.head[c] = b;
}

}  // namespace engine::SmallBlocks

namespace engine {

struct BlockPool::Impl {
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    std::mutex mutex;
    void* free = nullptr;  // each free block starts with the next one's address
    char* cursor = nullptr;
    char* end = nullptr;
    std::vector<void*> chunks;
};

BlockPool::BlockPool(std::size_t blockSize)
    : impl_(new Impl), size_((std::max(blockSize, sizeof(void*)) + 15) / 16 * 16) {}

BlockPool::~BlockPool() {
    for (void* chunk : impl_->chunks) ::operator delete(chunk);
    delete impl_;
}

void* BlockPool::Allocate() {
    if (!SmallBlocks::kRecycle || size_ > Impl::kChunkBytes) return ::operator new(size_);
    std::lock_guard lock(impl_->mutex);
    if (void* b = impl_->free) {
        impl_->free = *static_cast<void**>(b);
        return b;
    }
    if (impl_->cursor == impl_->end) {
        impl_->cursor = static_cast<char*>(::operator new(Impl::kChunkBytes));
        impl_->chunks.push_back(impl_->cursor);
        impl_->end = impl_->cursor + Impl::kChunkBytes / size_ * size_;
    }
    void* b = impl_->cursor;
    impl_->cursor += size_;
    return b;
}

void BlockPool::Free(void* block) noexcept {
    if (!block) return;
    if (!SmallBlocks::kRecycle || size_ > Impl::kChunkBytes) {
        ::operator delete(block);
        return;
    }
    std::lock_guard lock(impl_->mutex);
    *static_cast<void**>(block) = impl_->free;
    impl_->free = block;
}

}  // namespace engine
