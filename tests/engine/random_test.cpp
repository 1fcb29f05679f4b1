// The batch form of the generator against one draw at a time: every draw on the same side of every
// bound, and the generator left in the same place.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/random.h"

namespace veil::engine {
namespace {

TEST(RandomTest, DrawBytesOrderLikeTheDraws) {
    const std::size_t counts[] = {0, 1, 3, 4, 5, 7, 8, 1000, 40099};
    for (const std::uint64_t seed : {0ULL, 1ULL, 1765000000ULL, 0xffffffffffffffffULL}) {
        for (const std::size_t n : counts) {
            Random batch(seed);
            Random single(seed);
            std::vector<std::uint8_t> bytes(n);
            batch.DrawBytes(bytes.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const int draw = single.Draw100();
                // Every bound, so the byte tells the draw itself.
                for (int t = 0; t < 100; ++t) {
                    ASSERT_EQ(bytes[i] >= Random::ByteFrom(t), draw >= t)
                        << "seed " << seed << " n " << n << " draw " << i << " bound " << t;
                }
            }
            EXPECT_EQ(batch.Next(), single.Next()) << "seed " << seed << " n " << n;
        }
    }
}

}  // namespace
}  // namespace veil::engine
