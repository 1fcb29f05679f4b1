/*
 * Finds candidate places in a byte buffer, in the widest form the active instruction set names.
 * AddPrefix first reduces the wanted strings to masked rows of at most four bytes, none covering
 * another, and keeps the scalar rows, the vector lanes and the first-byte table in step. The
 * searches then only read that set. A vector search works in whole registers and leaves the places
 * still untested to the byte loop, so each form reports the same first match. Dispatch happens per
 * call, or once per walk through ActiveScanForms.
 */
#include "engine/scan.h"

#include <cstring>
#include <stdexcept>

#include "engine/instruction_set.h"

#include "engine/scan_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veil::engine {

namespace {

bool IsLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// One prefix as the set holds it.
struct Prefix {
    // The arrays start uninitialised, so whoever makes a Prefix fills all kMaxWidth bytes,
    // including those past length, because Store copies every one.
    std::size_t length = 0;
    unsigned char orMask[PrefixSet::kMaxWidth];
    unsigned char value[PrefixSet::kMaxWidth];
};

Prefix PrefixAt(const PrefixSet& set, std::size_t i) {
    Prefix p;
    p.length = set.length[i];
    std::memcpy(p.orMask, set.orMask[i], PrefixSet::kMaxWidth);
    std::memcpy(p.value, set.value[i], PrefixSet::kMaxWidth);
    return p;
}

// The single writer of a row: the lanes are rebuilt from the same bytes as the scalar masks, so
// the byte loop and the vector searches cannot disagree about a prefix.
void Store(PrefixSet& set, std::size_t i, const Prefix& p) {
    set.length[i] = p.length;
    for (std::size_t k = 0; k < PrefixSet::kMaxWidth; ++k) {
        set.orMask[i][k] = p.orMask[k];
        set.value[i][k] = p.value[k];
        std::memset(set.orLanes[i][k], p.orMask[k], PrefixSet::kLanes);
        std::memset(set.valueLanes[i][k], p.value[k], PrefixSet::kLanes);
    }
}

// Every place where `longer` matches, `shorter` matches too.
bool Covers(const Prefix& shorter, const Prefix& longer) {
    if (shorter.length > longer.length) {
        return false;
    }
    for (std::size_t k = 0; k < shorter.length; ++k) {
        if (shorter.orMask[k] != longer.orMask[k] || shorter.value[k] != longer.value[k]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void AddPrefix(PrefixSet& set, std::string_view text) {
    // A length of 0 would also make Covers true against every row, so the whole set would collapse
    // into the empty prefix.
    if (text.empty()) {
        throw std::invalid_argument("AddPrefix: an empty prefix would match everywhere");
    }
    Prefix added;
    // Longer texts are cut, so "<script" is kept as "<scr": a hit is only a candidate, and the
    // caller must compare the rest.
    added.length = text.size() < PrefixSet::kMaxWidth ? text.size() : PrefixSet::kMaxWidth;
    for (std::size_t k = 0; k < PrefixSet::kMaxWidth; ++k) {
        // Past the end of the prefix any byte matches; the searches never look there.
        added.orMask[k] = 0xFF;
        added.value[k] = 0xFF;
        if (k < added.length) {
            const auto b = static_cast<unsigned char>(text[k]);
            // Only letters get 0x20. Applied to every byte it would merge unrelated ones, such as
            // "@" (0x40) with "`" (0x60). For "B", 0x42 becomes 0x62, which both cases reach.
            added.orMask[k] = IsLetter(b) ? 0x20 : 0;
            added.value[k] = static_cast<unsigned char>(b | added.orMask[k]);
        }
    }
    // This test runs before anything is changed, so a duplicate or an already covered text leaves
    // the set untouched.
    for (std::size_t i = 0; i < set.count; ++i) {
        if (Covers(PrefixAt(set, i), added)) {
            return;
        }
    }
    // Those that the new one covers go; the others keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < set.count; ++i) {
        const Prefix p = PrefixAt(set, i);
        if (Covers(added, p)) {
            continue;
        }
        if (kept != i) {
            Store(set, kept, p);
        }
        ++kept;
    }
    set.count = kept;
    // Checked after the removals, so a full set still accepts a prefix that replaces another. When
    // this throws, nothing was removed or moved, and the set is as it was.
    if (set.count == PrefixSet::kMaxPrefixes) {
        throw std::length_error("AddPrefix: too many prefixes");
    }
    Store(set, set.count++, added);
    // Worked out afresh, since the prefix that set the width may have gone: adding "<!" to a set
    // holding just "<!--" brings it from 4 down to 2.
    set.width = 0;
    set.sameFirst = true;
    for (std::size_t i = 0; i < set.count; ++i) {
        set.width = set.length[i] > set.width ? set.length[i] : set.width;
        set.sameFirst = set.sameFirst && set.orMask[i][0] == set.orMask[0][0] &&
                        set.value[i][0] == set.value[0][0];
    }
    // A prefix that went began with the new one's first byte, so the first bytes only grow.
    set.first[added.value[0]] = true;
    // The stored value is the lower case; clearing 0x20 marks the capital too, 0x61 giving 0x41.
    if (added.orMask[0] != 0) {
        set.first[added.value[0] & ~0x20] = true;
    }
}

namespace scan_kernels {

std::size_t FindPrefixScalar(const unsigned char* d, std::size_t from, std::size_t end,
                             const PrefixSet& set) {
    for (std::size_t p = from; p < end; ++p) {
        // The table lookup rejects most bytes cheaply before any row is compared. No limit is
        // passed, so the caller must guarantee set.width readable bytes at each place, even the
        // last before end.
        if (set.first[d[p]] && BeginsAt(d, p, set)) {
            return p;
        }
    }
    return kNotFound;
}

std::size_t FindByteScalar(const unsigned char* d, std::size_t from, std::size_t end,
                           unsigned char byte) {
    for (std::size_t p = from; p < end; ++p) {
        if (d[p] == byte) {
            return p;
        }
    }
    return kNotFound;
}

std::uint64_t ByteMask64Scalar(const unsigned char* d, unsigned char a, unsigned char b) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        // Widened before the shift, because shifting a 32-bit int by 32 or more is undefined.
        mask |= static_cast<std::uint64_t>(d[i] == a || d[i] == b) << i;
    }
    return mask;
}

#if defined(__SSE2__)

namespace {

// The register operations that the step templates are instantiated with; 16 lanes use the first
// half of each 32-byte row in PrefixSet.
struct Sse2 {
    using Reg = __m128i;
    static constexpr std::size_t kLanes = 16;
    static Reg Load(const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    // Needs a 16-byte aligned address, which the set's lanes have through alignas(32); buffer
    // positions need Load instead.
    static Reg LoadAligned(const unsigned char* at) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    }
    static Reg Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg CmpEq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    // Bit i is the top bit of byte i, so after CmpEq it tells whether lane i matched.
    static unsigned MoveMask(Reg a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};

}  // namespace

std::size_t FindPrefixSse2(const unsigned char* d, std::size_t from, std::size_t end,
                           std::size_t limit, const PrefixSet& set) {
    // With no row in use the lanes hold nothing meaningful, and no place can match.
    if (set.count == 0) {
        return kNotFound;
    }
    std::size_t p = from;
    const std::size_t found = PrefixStepsAnyCount<Sse2>(d, p, end, limit, set);
    // A miss with p still short of end means places remain that whole registers did not settle;
    // the byte loop tests them from p.
    if (found != kNotFound || p >= end) {
        return found;
    }
    return FindPrefixScalar(d, p, end, set);
}

std::size_t FindByteSse2(const unsigned char* d, std::size_t from, std::size_t end,
                         std::size_t limit, unsigned char byte) {
    std::size_t p = from;
    const std::size_t found = ByteSteps<Sse2>(d, p, end, limit, byte);
    if (found != kNotFound || p >= end) {
        return found;
    }
    return FindByteScalar(d, p, end, byte);
}

std::uint64_t ByteMask64Sse2(const unsigned char* d, unsigned char a, unsigned char b) {
    return ByteMaskSteps<Sse2>(d, a, b);
}

#else

// Without SSE2 the same names forward to the byte loop, so the dispatch below builds unchanged.
// The limit goes unused, as that loop reads just the bytes it compares.
std::size_t FindPrefixSse2(const unsigned char* d, std::size_t from, std::size_t end, std::size_t,
                           const PrefixSet& set) {
    return FindPrefixScalar(d, from, end, set);
}

std::size_t FindByteSse2(const unsigned char* d, std::size_t from, std::size_t end, std::size_t,
                         unsigned char byte) {
    return FindByteScalar(d, from, end, byte);
}

std::uint64_t ByteMask64Sse2(const unsigned char* d, unsigned char a, unsigned char b) {
    return ByteMask64Scalar(d, a, b);
}

#endif

}  // namespace scan_kernels

std::size_t FindByte(const unsigned char* d, std::size_t from, std::size_t end, std::size_t limit,
                     unsigned char byte) {
    switch (ActiveInstructionSet()) {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::kAvx2:
            return scan_kernels::FindByteAvx2(d, from, end, limit, byte);
#endif
        case InstructionSet::kSse2:
            return scan_kernels::FindByteSse2(d, from, end, limit, byte);
        // Any other value lands on the byte loop, which runs on every processor.
        default:
            return scan_kernels::FindByteScalar(d, from, end, byte);
    }
}

namespace {

// Gives the byte loop the five-parameter signature that ScanForms::findPrefix points to.
std::size_t FindPrefixScalarWithin(const unsigned char* d, std::size_t from, std::size_t end,
                                   std::size_t, const PrefixSet& set) {
    return scan_kernels::FindPrefixScalar(d, from, end, set);
}

}  // namespace

// Both pointers come from one reading of the active set, so a walk never mixes two forms.
ScanForms ActiveScanForms() {
    switch (ActiveInstructionSet()) {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::kAvx2:
            return {scan_kernels::FindPrefixAvx2, scan_kernels::ByteMask64Avx2};
#endif
        case InstructionSet::kSse2:
            return {scan_kernels::FindPrefixSse2, scan_kernels::ByteMask64Sse2};
        default:
            return {FindPrefixScalarWithin, scan_kernels::ByteMask64Scalar};
    }
}

std::size_t FindPrefix(const unsigned char* d, std::size_t from, std::size_t end, std::size_t limit,
                       const PrefixSet& set) {
    return ActiveScanForms().findPrefix(d, from, end, limit, set);
}

std::uint64_t ByteMask64(const unsigned char* d, unsigned char a, unsigned char b) {
    return ActiveScanForms().byteMask64(d, a, b);
}

}  // namespace veil::engine
