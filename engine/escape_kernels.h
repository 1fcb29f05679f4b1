#pragma once

#include <cstddef>
#include <cstdint>

// Inside the run forms of the escaping (WriteEscapedBytes, WriteUnescapeScriptBytes): a run is
// taken in chunks, and each chunk in three steps.
//  1. Classify its bytes: which are always escaped, which are 128 or more and
//     which take a draw; count the draws the chunk needs.
//  2. Make those draws at once and keep of each only whether it escapes (76 or more) and whether
//     it splits (96 or more), in the order they are made.
//  3. Hand each drawn byte its draw (and with splits every byte its split draw), then place the
//     one- or three-byte forms and the splits.
// The SSE2 form (escape.cpp) keeps a bit per draw and hands them out by tables, four bytes at a
// time, and places the forms one by one. The AVX2 form (escape_avx2.cpp) tests a draw with one
// 32-bit multiplication, keeps a byte per draw, hands them out by shuffles, eight bytes at a time,
// in a loop of their own, and then places the forms by shuffles: two groups of four bytes per
// shuffle without splits, one group's forms and splits per shuffle of 32 bytes with them.
//
// No function here is inline: escape_avx2.cpp is compiled for AVX2 and must share no inline code
// with the rest of the engine, which runs on every processor.
namespace veil::engine::escape_detail {

// A draw of 76 or more escapes a byte: 24 chances in 100.
inline constexpr int kEscapeFrom = 76;
// A draw of 96 or more splits the string after a byte: 4 chances in 100.
inline constexpr int kSplitFrom = 96;

inline constexpr std::size_t kChunk = 1024;

// One chunk of n <= kChunk bytes with AVX2: writes the forms (and with withSplits the splits) at
// out, which has room for 6 n + 32 bytes, moves state on by the draws made, and returns the length
// written. Only for a processor that has AVX2.
std::size_t EscapeChunkAvx2(const unsigned char* bytes, std::size_t n, bool skip128Flag,
                            bool withSplits, std::uint64_t& state, char* out);

}  // namespace veil::engine::escape_detail
