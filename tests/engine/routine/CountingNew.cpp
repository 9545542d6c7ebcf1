// The global allocation functions of the routine allocation test, counting calls to operator new. A file of
// their own: where a test inlines them the compiler takes malloc/free for a mismatched new/delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_news{0};
}

long NewCalls() { return g_news.load(); }

void* operator new(std::size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
