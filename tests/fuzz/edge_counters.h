#pragma once

#include <cstdint>
#include <vector>

// The fuzzer's view of a stretch of the target: libFuzzer keeps an input that reaches an edge
// no input reached before, or reaches one a number of times (1, 2, 3, 4-7, 8-15, ...) not seen
// before, as the compiler's counter of each edge tells it.
namespace veil::fuzz {

// While it lives, what runs counts by the edges it reaches, not by how often: an edge that only
// this stretch reached counts as reached once, and one reached before keeps the count it had.
class EdgesOnly {
public:
    EdgesOnly();
    ~EdgesOnly();
    EdgesOnly(const EdgesOnly&) = delete;
    EdgesOnly& operator=(const EdgesOnly&) = delete;

private:
    std::vector<std::uint8_t> before_;
};

}  // namespace veil::fuzz
