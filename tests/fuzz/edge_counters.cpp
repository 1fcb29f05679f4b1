// Built without coverage (tests/fuzz/CMakeLists.txt): in a file that the compiler instruments, a
// reference to the bounds of the counters' section takes the place of the compiler's own, and
// libFuzzer is never given the counters.
#include "edge_counters.h"

#include <algorithm>
#include <cstddef>

extern "C" {
// The linker's bounds of the section that holds the inline 8-bit counter of every edge.
extern std::uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern std::uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
}

namespace veil::fuzz {

EdgesOnly::EdgesOnly() : before_(__start___sancov_cntrs, __stop___sancov_cntrs) {}

EdgesOnly::~EdgesOnly() {
    std::uint8_t* counter = __start___sancov_cntrs;
    for (const std::uint8_t before : before_) {
        if (*counter != before) {
            *counter = before != 0 ? before : 1;
        }
        ++counter;
    }
}

}  // namespace veil::fuzz
