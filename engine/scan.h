#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The candidate searches of the copy steps and the encoding pass: where, in a run of buffered
// bytes, the next place lies that may need a closer look (a byte, or the first few bytes of a
// tag). Each search runs in the instruction set that ActiveInstructionSet() names: the plain byte
// loop (kScalar), 16 bytes per step (kSse2) or 32 (kAvx2). Every set finds the same place.
//
// A search looks only at the bytes it is told it may read (`limit`) and keeps no state between
// calls; a PrefixSet is plain data, built once by its owner and read by every search.
namespace veil::engine {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// A few short byte strings looked for at once, the letters A to Z in either case. At a place p a
// prefix of length n matches when each of its bytes k < n satisfies (d[p + k] | orMask) == value:
// a letter carries 0x20 and its lower case (which only its two cases meet), any other byte 0 and
// itself. The vector searches read the same masks spread over a whole register.
struct PrefixSet {
    static constexpr std::size_t kMaxPrefixes = 24;
    static constexpr std::size_t kMaxWidth = 4;
    static constexpr std::size_t kLanes = 32;

    std::size_t count = 0;
    std::size_t width = 0;  // the longest prefix: the bytes a search reads from each place
    // Every prefix begins with the same byte (in either case, for a letter): the vector searches
    // then test it once per place, not once per prefix.
    bool sameFirst = false;
    std::size_t length[kMaxPrefixes]{};
    unsigned char orMask[kMaxPrefixes][kMaxWidth]{};
    unsigned char value[kMaxPrefixes][kMaxWidth]{};
    bool first[256]{};  // the bytes that can begin a match, for the byte loop
    // orMask and value, each byte repeated over kLanes; filled for the prefixes in use only.
    alignas(32) unsigned char orLanes[kMaxPrefixes][kMaxWidth][kLanes];
    alignas(32) unsigned char valueLanes[kMaxPrefixes][kMaxWidth][kLanes];
};

// Adds the first kMaxWidth bytes of text (which must not be empty) to the set. A prefix that one
// already there begins with adds nothing; one that begins a prefix already there takes its place.
// More than kMaxPrefixes prefixes that neither covers raise std::length_error.
void AddPrefix(PrefixSet& set, std::string_view text);

// The first place p in [from, end) at which a prefix of `set` begins, or kNotFound. The bytes
// d[0, limit) may be read, and limit must be at least end - 1 + set.width (each place in the range
// has set.width bytes to compare); bytes from limit on are never read.
std::size_t FindPrefix(const unsigned char* d, std::size_t from, std::size_t end, std::size_t limit,
                       const PrefixSet& set);

// The first place in [from, end) that holds byte, or kNotFound; d[0, limit) may be read, limit at
// least end.
std::size_t FindByte(const unsigned char* d, std::size_t from, std::size_t end, std::size_t limit,
                     unsigned char byte);

// Which of the 64 bytes d[0, 64) are a or b: bit i for byte i. Exactly those 64 bytes are read.
std::uint64_t ByteMask64(const unsigned char* d, unsigned char a, unsigned char b);

// FindPrefix and ByteMask64 of the instruction set in use, looked up once for a walk that calls
// them many times (a test that forces another set does so between walks).
struct ScanForms {
    std::size_t (*findPrefix)(const unsigned char* d, std::size_t from, std::size_t end,
                              std::size_t limit, const PrefixSet& set);
    std::uint64_t (*byteMask64)(const unsigned char* d, unsigned char a, unsigned char b);
};
ScanForms ActiveScanForms();

// The searches of each instruction set, which FindPrefix and FindByte choose among. The AVX2 ones
// are built for AVX2 alone and must only run where ActiveInstructionSet() allows them.
namespace scan_kernels {
std::size_t FindPrefixScalar(const unsigned char* d, std::size_t from, std::size_t end,
                             const PrefixSet& set);
std::size_t FindByteScalar(const unsigned char* d, std::size_t from, std::size_t end,
                           unsigned char byte);
std::size_t FindPrefixSse2(const unsigned char* d, std::size_t from, std::size_t end,
                           std::size_t limit, const PrefixSet& set);
std::size_t FindByteSse2(const unsigned char* d, std::size_t from, std::size_t end,
                         std::size_t limit, unsigned char byte);
std::size_t FindPrefixAvx2(const unsigned char* d, std::size_t from, std::size_t end,
                           std::size_t limit, const PrefixSet& set);
std::size_t FindByteAvx2(const unsigned char* d, std::size_t from, std::size_t end,
                         std::size_t limit, unsigned char byte);
std::uint64_t ByteMask64Scalar(const unsigned char* d, unsigned char a, unsigned char b);
std::uint64_t ByteMask64Sse2(const unsigned char* d, unsigned char a, unsigned char b);
std::uint64_t ByteMask64Avx2(const unsigned char* d, unsigned char a, unsigned char b);
}  // namespace scan_kernels

}  // namespace veil::engine
