// Recycled small blocks: what is freed comes back for its size class; other threads and big sizes are safe.
#include "engine/core/SmallBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

using engine::SmallBlocks::Allocate;
using engine::SmallBlocks::Free;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycles = false;  // the sanitizer sees every block
#else
constexpr bool kRecycles = true;
#endif

TEST(SmallBlocksTest, AFreedBlockComesBackForAnySizeOfItsClassOnly) {
    if (!kRecycles) GTEST_SKIP() << "blocks are not recycled under the address sanitizer";
    struct Case {
        std::size_t made, asked;
        bool same;
    };
    const Case cases[] = {
        {40, 40, true},    // the same size
        {33, 64, true},    // the same 32-byte class
        {64, 65, false},   // the next class
        {1, 0, true},      // size 0 counts as 1
        {2048, 2047, true},  // the largest class
    };
    for (const Case& c : cases) {
        void* a = Allocate(c.made);
        std::memset(a, 0xab, c.made);  // the whole size is usable
        Free(a, c.made);
        void* b = Allocate(c.asked);
        EXPECT_EQ(a == b, c.same) << c.made << " then " << c.asked;
        Free(b, c.asked);
    }
}

TEST(SmallBlocksTest, BlocksOfEveryClassStayDistinctWhileHeld) {
    std::vector<std::pair<void*, std::size_t>> held;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size = 1; size <= 4096; size += 37) {  // beyond 2 KiB: not recycled, still served
            void* p = Allocate(size);
            std::memset(p, int(size & 0xff), size);
            held.emplace_back(p, size);
        }
    std::map<void*, std::size_t> seen;
    for (auto [p, size] : held) {
        EXPECT_TRUE(seen.emplace(p, size).second) << "one block handed out twice";
        EXPECT_EQ(static_cast<unsigned char*>(p)[size - 1], (size & 0xff)) << "a block was overwritten";
    }
    for (auto [p, size] : held) Free(p, size);
}

TEST(SmallBlocksTest, BlocksCrossThreadsBothWays) {
    // Made on a worker, freed here and reused here; made here, freed on a worker that then ends (its kept
    // blocks go with it).
    void* fromWorker = nullptr;
    std::thread([&] { fromWorker = Allocate(100); }).join();
    Free(fromWorker, 100);
    void* again = Allocate(100);
    if (kRecycles) {
        EXPECT_EQ(again, fromWorker);
    }
    std::thread([again] {
        Free(again, 100);
        void* p = Allocate(90);  // taken from this thread's own list
        Free(p, 90);
    }).join();
    void* mine = Allocate(100);
    EXPECT_NE(mine, nullptr);
    Free(mine, 100);
}

TEST(SmallBlocksTest, RecyclingAllocatorServesNodeContainers) {
    std::map<int, int, std::less<>, engine::RecyclingAllocator<std::pair<const int, int>>> m;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 500; ++i) m.emplace(i, i * round);
        for (int i = 0; i < 500; i += 2) m.erase(i);
        EXPECT_EQ(m.size(), 250u);
        EXPECT_EQ(m.at(499), 499 * round);
        m.clear();
    }
}

}  // namespace
