#pragma once

#include <cstddef>
#include <cstdint>

// Inside the run forms of the escaping (WriteEscapedBytes, WriteUnescapeScriptBytes): a run is
// taken in chunks, and each chunk in three steps.
//  1. Classify its bytes, sixteen to a block: which are always escaped, which are 128 or more and
//     which take a draw; count the draws the chunk needs.
//  2. Make those draws at once and keep of each only whether it escapes (76 or more) and whether
//     it splits (96 or more), in the order they are made.
//  3. Hand each drawn byte its draw (and with splits every byte its split draw), then place the
//     one- or three-byte forms and the splits.
// The SSE2 form (escape.cpp) keeps a bit per draw and hands them out by tables, four bytes at a
// time, and places the forms one by one; the AVX2 form (escape_avx2.cpp) keeps a byte per draw,
// hands them out by shuffles, eight bytes at a time, and places four bytes' forms per shuffle.
//
// No function here is inline: escape_avx2.cpp is compiled for AVX2 and must share no inline code
// with the rest of the engine, which runs on every processor.
namespace veil::engine::escape_detail {

// A draw of 76 or more escapes a byte: 24 chances in 100.
inline constexpr int kEscapeFrom = 76;
// A draw of 96 or more splits the string after a byte: 4 chances in 100.
inline constexpr int kSplitFrom = 96;

inline constexpr std::size_t kChunk = 1024;
inline constexpr std::size_t kBlocks = kChunk / 16;
// A chunk's draws: one per drawn byte, and with splits one more for every byte; 16 bytes more so
// that 64 bits can be read from any bit of them.
inline constexpr std::size_t kDrawBitBytes = 2 * kChunk / 8 + 16;

struct ChunkBits {
    // Per block of 16 bytes, bit j for byte j; no bits beyond the chunk's end.
    std::uint16_t fixed[kBlocks];
    std::uint16_t high[kBlocks];
    std::uint16_t drawn[kBlocks];
    // The SSE2 form's: the outcomes of the chunk's draws, bit i of byte i / 8 for draw i, and
    // then which bytes are written as "%xx" and which are followed by a split.
    std::uint8_t escapes[kDrawBitBytes];
    std::uint8_t splits[kDrawBitBytes];
    std::uint16_t escaped[kBlocks];
    std::uint16_t split[kBlocks];
};

// Shuffle controls that place four bytes' forms from a source register holding the four bytes,
// their high hex digits, their low hex digits, '%', '\'' and '+': [escaped | split << 4].
struct PlaceTable {
    alignas(32) std::uint8_t control[256][32];
    std::uint8_t length[256];
};
const PlaceTable& FourByteForms();

// Shuffle controls that hand eight bytes their draws from a register of the outcomes of the draws
// that start at their first one, one byte each (all ones when reached): by the eight bytes' drawn
// bits m, control byte j picks byte j's draw without splits (run), its own draw with splits
// (escape), its split draw (split); 0x80 (none) where byte j takes no own draw. The eight bytes
// take count[m] draws, with splits 8 + count[m].
struct ExpandTable {
    alignas(16) std::uint8_t run[256][16];
    alignas(16) std::uint8_t escape[256][16];
    alignas(16) std::uint8_t split[256][16];
    std::uint8_t count[256];
};
const ExpandTable& EightByteDraws();

// One chunk of n <= kChunk bytes with AVX2: writes the forms (and with withSplits the splits) at
// out, which has room for 6 n + 32 bytes, moves state on by the draws made, and returns the length
// written. Only for a processor that has AVX2.
std::size_t EscapeChunkAvx2(const unsigned char* bytes, std::size_t n, bool skip128Flag,
                            bool withSplits, std::uint64_t& state, char* out);

}  // namespace veil::engine::escape_detail
