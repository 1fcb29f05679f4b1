// The AVX2 searches, 32 bytes per step. This file alone is built with AVX2 (engine/CMakeLists.txt),
// so it defines nothing that other code might take in its place: it uses no inline function or
// template of a header other than the intrinsics and engine/scan_steps.h, whose code has internal
// linkage. The rest of a range, shorter than a step, goes to the SSE2 search.
#include "engine/scan.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "engine/scan_steps.h"

namespace veil::engine::scan_kernels {

namespace {

struct Avx2 {
    using Reg = __m256i;
    static constexpr std::size_t kLanes = 32;
    static Reg Load(const unsigned char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static Reg LoadAligned(const unsigned char* at) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
    }
    static Reg Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg CmpEq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    static unsigned MoveMask(Reg a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};

}  // namespace

std::size_t FindPrefixAvx2(const unsigned char* d, std::size_t from, std::size_t end,
                           std::size_t limit, const PrefixSet& set) {
    if (set.count == 0) {
        return kNotFound;
    }
    std::size_t p = from;
    const std::size_t found = PrefixStepsAnyCount<Avx2>(d, p, end, limit, set);
    if (found != kNotFound || p >= end) {
        return found;
    }
    return FindPrefixSse2(d, p, end, limit, set);
}

std::size_t FindByteAvx2(const unsigned char* d, std::size_t from, std::size_t end,
                         std::size_t limit, unsigned char byte) {
    std::size_t p = from;
    const std::size_t found = ByteSteps<Avx2>(d, p, end, limit, byte);
    if (found != kNotFound || p >= end) {
        return found;
    }
    return FindByteSse2(d, p, end, limit, byte);
}

std::uint64_t ByteMask64Avx2(const unsigned char* d, unsigned char a, unsigned char b) {
    return ByteMaskSteps<Avx2>(d, a, b);
}

}  // namespace veil::engine::scan_kernels

#endif
