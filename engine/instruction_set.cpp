/*
 * Detects once which vector instructions the processor offers and keeps the choice in one
 * process-wide atomic that the fast steps read. Forcing a set checks it against a fresh detection
 * before overwriting that atomic, and forcing none stores the detected best again.
 */
#include "engine/instruction_set.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace veil::engine {

namespace {

InstructionSet Best() {
#if defined(__x86_64__) || defined(__i386__)
    // Needed in case the first query comes from a static initialiser, before the runtime has
    // filled in the processor data; repeating it does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return InstructionSet::kAvx2;
    }
#endif
#if defined(__x86_64__) || defined(__SSE2__)
    return InstructionSet::kSse2;
#else
    return InstructionSet::kScalar;
#endif
}

// Read on every fast step; a relaxed load is all a forced set needs, as tests force it between
// protections.
std::atomic<InstructionSet>& Active() {
    // Initialised on the first call, thread-safely, so other static initialisers may already use
    // it.
    static std::atomic<InstructionSet> active{Best()};
    return active;
}

}  // namespace

InstructionSet ActiveInstructionSet() { return Active().load(std::memory_order_relaxed); }

std::vector<InstructionSet> AvailableInstructionSets() {
    std::vector<InstructionSet> sets{InstructionSet::kScalar};
    const InstructionSet best = Best();
    // Relies on the enumerators being declared from weakest to strongest: a best of kAvx2 passes
    // both tests and yields three sets.
    if (best >= InstructionSet::kSse2) {
        sets.push_back(InstructionSet::kSse2);
    }
    if (best >= InstructionSet::kAvx2) {
        sets.push_back(InstructionSet::kAvx2);
    }
    return sets;
}

void ForceInstructionSet(std::optional<InstructionSet> set) {
    if (!set) {
        Active().store(Best(), std::memory_order_relaxed);
        return;
    }
    const auto sets = AvailableInstructionSets();
    // Checked before the store, so a refused set leaves the active one unchanged.
    if (std::find(sets.begin(), sets.end(), *set) == sets.end()) {
        throw std::invalid_argument(std::string("this processor cannot run ") +
                                    InstructionSetName(*set));
    }
    Active().store(*set, std::memory_order_relaxed);
}

const char* InstructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::kScalar:
            return "scalar";
        case InstructionSet::kSse2:
            return "sse2";
        case InstructionSet::kAvx2:
            return "avx2";
    }
    return "?";
}

}  // namespace veil::engine
