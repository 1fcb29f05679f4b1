#pragma once

#include <optional>
#include <vector>

// Which vector instructions the engine's fast steps use, chosen once at run time so that one build
// runs on every x86-64 processor: SSE2 always, AVX2 where the processor has it. Other processors
// take the portable scalar steps. Every fast step gives the same bytes and the same draws whatever
// the set; tests force each set in turn and compare.
namespace veil::engine {

enum class InstructionSet { kScalar, kSse2, kAvx2 };

// The set in use: the best this processor has, unless a test forced another.
InstructionSet ActiveInstructionSet();

// Every set this processor can run, the scalar one first.
std::vector<InstructionSet> AvailableInstructionSets();

// Test hook: the fast steps use `set` from now on (it must be available; an unavailable one is
// refused with std::invalid_argument). std::nullopt returns to the best one.
void ForceInstructionSet(std::optional<InstructionSet> set);

// "scalar", "sse2" or "avx2".
const char* InstructionSetName(InstructionSet set);

}  // namespace veil::engine
