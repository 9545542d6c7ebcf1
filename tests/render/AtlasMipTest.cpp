// The atlas keeps its mip levels itself and rebuilds only below a changed rectangle: after any sequence of
// changes every level must equal the level built from scratch, or small text and icons would show stale or
// torn texels at a distance.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/render/GlyphAtlas.h"

namespace {

using engine::render::DownsampleRect;
using engine::render::TexelRect;

using Levels = std::vector<std::vector<unsigned char>>;

Levels FullChain(const std::vector<unsigned char>& base, int size) {
    Levels levels{base};
    for (int s = size; s > 1; s /= 2) {
        levels.emplace_back(std::size_t(s / 2) * (s / 2), 0);
        DownsampleRect(levels[levels.size() - 2], s, s, levels.back(), {0, 0, s, s});
    }
    return levels;
}

TEST(AtlasMips, RebuildingBelowChangedRectanglesMatchesAFullRebuild) {
    constexpr int kSize = 64;
    std::mt19937 rng(7);
    std::vector<unsigned char> base(kSize * kSize);
    for (auto& t : base) t = static_cast<unsigned char>(rng() & 0xFF);
    Levels kept = FullChain(base, kSize);

    // Odd corners, a single texel, rectangles on the far edges and one covering everything.
    const TexelRect changes[] = {{5, 9, 17, 12}, {63, 0, 64, 1}, {31, 31, 32, 32}, {0, 50, 64, 64},
                                 {1, 1, 2, 63},  {40, 3, 61, 4}, {0, 0, 64, 64}};
    for (const TexelRect& c : changes) {
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x)
                kept[0][std::size_t(y) * kSize + x] = static_cast<unsigned char>(rng() & 0xFF);
        TexelRect r = c;
        for (std::size_t level = 1, s = kSize; level < kept.size(); ++level, s /= 2)
            r = DownsampleRect(kept[level - 1], int(s), int(s), kept[level], r);
        const Levels fresh = FullChain(kept[0], kSize);
        ASSERT_EQ(kept.size(), fresh.size());
        for (std::size_t level = 1; level < kept.size(); ++level)
            ASSERT_EQ(kept[level], fresh[level])
                << "level " << level << " after the change at " << c.x0 << "," << c.y0;
    }
}

TEST(AtlasMips, EachTexelIsTheRoundedMeanOfTheFourAbove) {
    const std::vector<unsigned char> src = {0,   255, 10, 10,  //
                                            1,   2,   10, 11,  //
                                            255, 255, 0,  0,   //
                                            255, 254, 0,  1};
    std::vector<unsigned char> dst(4, 0);
    const TexelRect wrote = DownsampleRect(src, 4, 4, dst, {0, 0, 4, 4});
    EXPECT_EQ(wrote.x1, 2);
    EXPECT_EQ(wrote.y1, 2);
    EXPECT_EQ(dst, (std::vector<unsigned char>{65, 10, 255, 0}));
}

}  // namespace
