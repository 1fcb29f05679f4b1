// The batch forms of the generator against one draw at a time: the same values (or levels) and the
// generator left in the same place.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/random.h"

namespace veil::engine {
namespace {

TEST(RandomTest, DrawLevelsMatchesDrawsOneByOne) {
    struct Bounds {
        int low;
        int high;
    };
    const Bounds bounds[] = {{76, 96}, {76, 76}, {0, 99}, {1, 2}, {50, 50}, {99, 99}, {0, 0}};
    const std::size_t counts[] = {0, 1, 3, 4, 5, 7, 8, 1000, 4099};
    for (const std::uint64_t seed : {0ULL, 1ULL, 1765000000ULL, 0xffffffffffffffffULL}) {
        for (const Bounds& b : bounds) {
            for (const std::size_t n : counts) {
                Random batch(seed);
                Random single(seed);
                std::vector<std::uint8_t> levels(n);
                batch.DrawLevels(levels.data(), n, b.low, b.high);
                for (std::size_t i = 0; i < n; ++i) {
                    const int draw = single.Draw100();
                    const int expected = (draw >= b.low ? 1 : 0) + (draw >= b.high ? 1 : 0);
                    ASSERT_EQ(levels[i], expected) << "seed " << seed << " bounds " << b.low << "/"
                                                   << b.high << " n " << n << " draw " << i;
                }
                EXPECT_EQ(batch.Next(), single.Next()) << "seed " << seed << " n " << n;
            }
        }
    }
}

}  // namespace
}  // namespace veil::engine
