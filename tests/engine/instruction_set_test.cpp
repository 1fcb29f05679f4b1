/*
 * Forces each available instruction set in turn, then lifts the forcing, which leaves process-wide
 * state as automatic choice.
 */
#include "engine/instruction_set.h"

#include <gtest/gtest.h>

namespace veil::engine {
namespace {

TEST(InstructionSetTest, EachAvailableSetCanBeForcedAndTheBestComesBack) {
    const auto sets = AvailableInstructionSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front(), InstructionSet::kScalar);
    for (const InstructionSet set : sets) {
        ForceInstructionSet(set);
        EXPECT_EQ(ActiveInstructionSet(), set) << InstructionSetName(set);
    }
    ForceInstructionSet(std::nullopt);
    // Relies on the list running from scalar first to best last.
    EXPECT_EQ(ActiveInstructionSet(), sets.back());
}

}  // namespace
}  // namespace veil::engine
