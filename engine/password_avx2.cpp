// The AVX2 form of a password page's mix and escaping. This file alone is compiled for AVX2, and
// everything in it is its own (internal, or declared in password_kernels.h and called only where
// the processor has AVX2); its table is worked out while compiling, so no code of it runs before
// the processor has been asked.
#include "engine/password_kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>

namespace veil::engine::password_detail {

namespace {

// Shuffle controls that keep of four bytes' words (four bytes each: the byte or '\', then the
// second backslash or the first octal digit, then the other two digits) the first 1, 2 or 4
// bytes, by [plain | backslash << 4]; and the length kept.
struct PlaceTable {
    alignas(16) std::uint8_t control[256][16];
    std::uint8_t length[256];
};

constexpr PlaceTable MakePlaceTable() {
    PlaceTable table{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned length = 0;
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned keep = (index >> j & 1) != 0 ? 1 : (index >> (4 + j) & 1) != 0 ? 2 : 4;
            for (unsigned k = 0; k < keep; ++k) {
                table.control[index][length++] = static_cast<std::uint8_t>(4 * j + k);
            }
        }
        table.length[index] = static_cast<std::uint8_t>(length);
        for (unsigned k = length; k < 16; ++k) {
            table.control[index][k] = 0x80;
        }
    }
    return table;
}

constexpr PlaceTable kPlace = MakePlaceTable();

}  // namespace

std::size_t MixAndEscapeAvx2(const unsigned char* text, const unsigned char* key, std::size_t n,
                             char* out) {
    const __m256i topTwo = _mm256_set1_epi8(static_cast<char>(0xc0));
    const __m256i plainTop = _mm256_set1_epi8(0x40);
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i seven = _mm256_set1_epi8(7);
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i digitZero = _mm256_set1_epi8('0');
    // A byte's bit in its group's table index: plain ones in the low four, backslashes above.
    const __m256i plainWeights = _mm256_set1_epi32(0x08040201);
    const __m256i backslashWeights = _mm256_set1_epi32(static_cast<int>(0x80402010u));
    char* dst = out;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i c =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + i)));
        const __m256i isBackslash = _mm256_cmpeq_epi8(c, backslash);
        const __m256i plain = _mm256_andnot_si256(
            isBackslash, _mm256_cmpeq_epi8(_mm256_and_si256(c, topTwo), plainTop));
        const auto plainBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(plain));
        if (plainBits == 0xffffffffu) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), c);
            dst += 32;
            continue;
        }
        const auto backslashBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(isBackslash));
        // 16-bit shifts bring the next byte's bits into the top of each byte; the masks drop them.
        const __m256i low = _mm256_add_epi8(_mm256_and_si256(c, seven), digitZero);
        const __m256i middle =
            _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(c, 3), seven), digitZero);
        const __m256i high =
            _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(c, 6), three), digitZero);
        const __m256i first = _mm256_blendv_epi8(backslash, c, plain);
        const __m256i second = _mm256_blendv_epi8(high, backslash, isBackslash);
        // Each byte's word, four bytes to a word, within each 128-bit half: words[0] holds
        // bytes 0-3 and 16-19, words[1] 4-7 and 20-23, words[2] 8-11 and 24-27, words[3] the rest.
        const __m256i firstPairs = _mm256_unpacklo_epi8(first, second);
        const __m256i firstPairsHigh = _mm256_unpackhi_epi8(first, second);
        const __m256i digitPairs = _mm256_unpacklo_epi8(middle, low);
        const __m256i digitPairsHigh = _mm256_unpackhi_epi8(middle, low);
        const __m256i words[4] = {_mm256_unpacklo_epi16(firstPairs, digitPairs),
                                  _mm256_unpackhi_epi16(firstPairs, digitPairs),
                                  _mm256_unpacklo_epi16(firstPairsHigh, digitPairsHigh),
                                  _mm256_unpackhi_epi16(firstPairsHigh, digitPairsHigh)};
        if ((plainBits | backslashBits) == 0) {
            auto* to = reinterpret_cast<__m256i*>(dst);
            _mm256_storeu_si256(to, _mm256_permute2x128_si256(words[0], words[1], 0x20));
            _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(words[2], words[3], 0x20));
            _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(words[0], words[1], 0x31));
            _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(words[2], words[3], 0x31));
            dst += 128;
            continue;
        }
        // Each group's table index in the low byte of its 32 bits (the classes' bits are
        // disjoint, so OR-ing the four bytes together sums them): index[g] is group g's, the
        // groups of the high half following those of the low one as the words do.
        __m256i classes = _mm256_or_si256(_mm256_and_si256(plain, plainWeights),
                                          _mm256_and_si256(isBackslash, backslashWeights));
        classes = _mm256_or_si256(classes, _mm256_srli_epi32(classes, 16));
        classes = _mm256_or_si256(classes, _mm256_srli_epi32(classes, 8));
        alignas(32) std::uint32_t index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), classes);
        for (unsigned g = 0; g < 8; ++g) {
            const __m128i source = g < 4 ? _mm256_castsi256_si128(words[g])
                                         : _mm256_extracti128_si256(words[g - 4], 1);
            const unsigned at = index[g] & 255;
            const auto* control = reinterpret_cast<const __m128i*>(kPlace.control[at]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_shuffle_epi8(source, _mm_load_si128(control)));
            dst += kPlace.length[at];
        }
    }
    // The rest, shorter than a step, goes to the SSE2 form.
    dst += MixAndEscapeSse2(text + i, key + i, n - i, dst);
    return static_cast<std::size_t>(dst - out);
}

}  // namespace veil::engine::password_detail

#endif
