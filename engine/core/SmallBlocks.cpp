#include "engine/core/SmallBlocks.h"

#include <new>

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
