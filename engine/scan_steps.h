#pragma once

// The vector steps of the searches of engine/scan.h, written once for any register width. Only
// engine/scan.cpp (SSE2) and engine/scan_avx2.cpp (AVX2) include this file, each with its own
// register type: everything here has internal linkage on purpose, so that each file's copy is
// built for its own instruction set and the linker never puts one in the other's place.
#include <cstddef>

#include "engine/scan.h"

namespace veil::engine::scan_kernels {
namespace {

// Byte k of prefix i at every place of a step: whether it matches there.
template <class V>
typename V::Reg ByteMatches(typename V::Reg bytes, const PrefixSet& set, std::size_t i,
                            std::size_t k) {
    return V::CmpEq(V::Or(bytes, V::LoadAligned(set.orLanes[i][k])),
                    V::LoadAligned(set.valueLanes[i][k]));
}

// Whether a prefix of the set begins at d + at (its set.width bytes readable).
inline bool BeginsAt(const unsigned char* d, std::size_t at, const PrefixSet& set) {
    for (std::size_t i = 0; i < set.count; ++i) {
        std::size_t k = 0;
        while (k < set.length[i] &&
               static_cast<unsigned char>(d[at + k] | set.orMask[i][k]) == set.value[i][k]) {
            ++k;
        }
        if (k == set.length[i]) {
            return true;
        }
    }
    return false;
}

// Only the bits of the places before end.
template <class V>
unsigned BelowEnd(unsigned bits, std::size_t p, std::size_t end) {
    return end - p < V::kLanes ? bits & ((1u << (end - p)) - 1) : bits;
}

// The steps of a prefix search with N prefixes, their masks held in registers. A place is a
// candidate when the first and the last byte of a prefix match there; the bytes between are
// compared at the candidates only. N == 0 stands for any count, read from the set in each step.
// Returns the place found, or kNotFound with p at the first place left for a narrower step.
template <class V, std::size_t N>
std::size_t PrefixSteps(const unsigned char* d, std::size_t& p, std::size_t end, std::size_t limit,
                        const PrefixSet& set) {
    using Reg = typename V::Reg;
    constexpr std::size_t kHeld = N == 0 ? 1 : N;
    Reg firstMask[kHeld], firstValue[kHeld], lastMask[kHeld], lastValue[kHeld];
    std::size_t last[kHeld];
    if constexpr (N != 0) {
        for (std::size_t i = 0; i < N; ++i) {
            last[i] = set.length[i] - 1;
            firstMask[i] = V::LoadAligned(set.orLanes[i][0]);
            firstValue[i] = V::LoadAligned(set.valueLanes[i][0]);
            lastMask[i] = V::LoadAligned(set.orLanes[i][last[i]]);
            lastValue[i] = V::LoadAligned(set.valueLanes[i][last[i]]);
        }
    }
    for (; p < end && p + V::kLanes + set.width - 1 <= limit; p += V::kLanes) {
        const Reg firstBytes = V::Load(d + p);
        unsigned bits = 0;
        if constexpr (N != 0) {
            for (std::size_t i = 0; i < N; ++i) {
                const Reg ends =
                    V::And(V::CmpEq(V::Or(firstBytes, firstMask[i]), firstValue[i]),
                           V::CmpEq(V::Or(V::Load(d + p + last[i]), lastMask[i]), lastValue[i]));
                bits |= V::MoveMask(ends);
            }
        } else {
            for (std::size_t i = 0; i < set.count; ++i) {
                const std::size_t at = set.length[i] - 1;
                const Reg ends = V::And(ByteMatches<V>(firstBytes, set, i, 0),
                                        ByteMatches<V>(V::Load(d + p + at), set, i, at));
                bits |= V::MoveMask(ends);
            }
        }
        for (bits = BelowEnd<V>(bits, p, end); bits != 0; bits &= bits - 1) {
            const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(bits));
            if (BeginsAt(d, at, set)) {
                return at;
            }
        }
    }
    return kNotFound;
}

// The same for N prefixes that all begin with the same byte: that byte is compared once per
// place, and a place is a candidate when it matches and so does the last byte of any prefix (a
// prefix of one byte has its first byte for its last).
template <class V, std::size_t N>
std::size_t SameFirstSteps(const unsigned char* d, std::size_t& p, std::size_t end,
                           std::size_t limit, const PrefixSet& set) {
    using Reg = typename V::Reg;
    const Reg firstMask = V::LoadAligned(set.orLanes[0][0]);
    const Reg firstValue = V::LoadAligned(set.valueLanes[0][0]);
    Reg lastMask[N], lastValue[N];
    std::size_t last[N];
    for (std::size_t i = 0; i < N; ++i) {
        last[i] = set.length[i] - 1;
        lastMask[i] = V::LoadAligned(set.orLanes[i][last[i]]);
        lastValue[i] = V::LoadAligned(set.valueLanes[i][last[i]]);
    }
    for (; p < end && p + V::kLanes + set.width - 1 <= limit; p += V::kLanes) {
        const Reg first = V::CmpEq(V::Or(V::Load(d + p), firstMask), firstValue);
        Reg lasts = V::CmpEq(V::Or(V::Load(d + p + last[0]), lastMask[0]), lastValue[0]);
        for (std::size_t i = 1; i < N; ++i) {
            lasts =
                V::Or(lasts, V::CmpEq(V::Or(V::Load(d + p + last[i]), lastMask[i]), lastValue[i]));
        }
        unsigned bits = BelowEnd<V>(V::MoveMask(V::And(first, lasts)), p, end);
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(bits));
            if (BeginsAt(d, at, set)) {
                return at;
            }
        }
    }
    return kNotFound;
}

// The prefix search in steps of V, the count of prefixes chosen at compile time where it is small.
template <class V>
std::size_t PrefixStepsAnyCount(const unsigned char* d, std::size_t& p, std::size_t end,
                                std::size_t limit, const PrefixSet& set) {
    if (set.sameFirst) {
        switch (set.count) {
            case 2:
                return SameFirstSteps<V, 2>(d, p, end, limit, set);
            case 3:
                return SameFirstSteps<V, 3>(d, p, end, limit, set);
            case 4:
                return SameFirstSteps<V, 4>(d, p, end, limit, set);
            case 5:
                return SameFirstSteps<V, 5>(d, p, end, limit, set);
            case 6:
                return SameFirstSteps<V, 6>(d, p, end, limit, set);
            default:
                break;
        }
    }
    switch (set.count) {
        case 1:
            return PrefixSteps<V, 1>(d, p, end, limit, set);
        case 2:
            return PrefixSteps<V, 2>(d, p, end, limit, set);
        case 3:
            return PrefixSteps<V, 3>(d, p, end, limit, set);
        case 4:
            return PrefixSteps<V, 4>(d, p, end, limit, set);
        default:
            return PrefixSteps<V, 0>(d, p, end, limit, set);
    }
}

// The steps of a byte search; kNotFound with p at the first place left for a narrower step.
template <class V>
std::size_t ByteSteps(const unsigned char* d, std::size_t& p, std::size_t end, std::size_t limit,
                      unsigned char byte) {
    const typename V::Reg needle = V::Splat(byte);
    for (; p < end && p + V::kLanes <= limit; p += V::kLanes) {
        const unsigned bits = BelowEnd<V>(V::MoveMask(V::CmpEq(V::Load(d + p), needle)), p, end);
        if (bits != 0) {
            return p + static_cast<std::size_t>(__builtin_ctz(bits));
        }
    }
    return kNotFound;
}

// Which of the 64 bytes from d are a or b, a register's width at a time.
template <class V>
std::uint64_t ByteMaskSteps(const unsigned char* d, unsigned char a, unsigned char b) {
    const typename V::Reg first = V::Splat(a);
    const typename V::Reg second = V::Splat(b);
    std::uint64_t mask = 0;
    for (std::size_t p = 0; p < 64; p += V::kLanes) {
        const typename V::Reg bytes = V::Load(d + p);
        const unsigned bits = V::MoveMask(V::Or(V::CmpEq(bytes, first), V::CmpEq(bytes, second)));
        mask |= static_cast<std::uint64_t>(bits) << p;
    }
    return mask;
}

}  // namespace
}  // namespace veil::engine::scan_kernels
