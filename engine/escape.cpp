#include "engine/escape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/escape_kernels.h"
#include "engine/instruction_set.h"
#include "engine/random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veil::engine {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

using escape_detail::kEscapeFrom;
using escape_detail::kSplitFrom;

// "%" and the two lower-case hex digits of byte, into a 3-byte buffer.
void PercentForm(unsigned char byte, char* form) {
    form[0] = '%';
    form[1] = kHexDigits[byte >> 4];
    form[2] = kHexDigits[byte & 0x0f];
}

// The one or three bytes that stand for byte in a script string, after its draw if it needs one.
// Returns the length written into form (1 or 3).
std::size_t EscapedForm(unsigned char byte, bool keepHighBytes, char* form) {
    if (keepHighBytes && byte >= 128) {
        form[0] = static_cast<char>(byte);
        return 1;
    }
    const std::string_view fixed = FixedEscape(byte);
    if (!fixed.empty()) {
        form[0] = fixed[0];
        form[1] = fixed[1];
        form[2] = fixed[2];
        return 3;
    }
    if (Rng().Draw100() >= kEscapeFrom) {
        PercentForm(byte, form);
        return 3;
    }
    form[0] = static_cast<char>(byte);
    return 1;
}

// Makes the split draw after a byte; a split after a byte of 128 or more would cut a character of
// several bytes (UTF-8) in two, so it is never written there.
bool SplitAfter(unsigned char byte) {
    const bool drawn = Rng().Draw100() >= kSplitFrom;
    return drawn && byte < 128;
}

// How a byte is written in a script string: as it is with no draw, always escaped, or by a draw.
enum ByteClass : std::uint8_t { kPlain = 0, kFixed = 1, kDrawn = 2 };

struct EscapeTable {
    // [skip128Flag][byte]
    std::array<std::array<std::uint8_t, 256>, 2> classes{};
};

EscapeTable MakeEscapeTable() {
    EscapeTable table;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const ByteClass cls = FixedEscape(byte).empty() ? kDrawn : kFixed;
        table.classes[0][byte] = cls;
        table.classes[1][byte] = byte >= 128 ? kPlain : cls;
    }
    return table;
}

const EscapeTable& Table() {
    static const EscapeTable table = MakeEscapeTable();
    return table;
}

// A byte's form in a script string, in four bytes so that one copy places it: the byte itself or
// "%xx", then its length.
using Form = std::array<char, 4>;

// For one setting of skip128Flag: each byte's form by whether its draw escapes it (a byte that is
// not drawn has the same form either way), whether it takes a draw, and whether a split may follow
// it.
struct FormTable {
    std::array<Form, 512> form{};  // [escaped * 256 + byte]
    std::array<std::uint8_t, 256> drawn{};
    std::array<std::uint8_t, 256> splittable{};
};

FormTable MakeFormTable(bool skip128Flag) {
    FormTable table;
    const std::uint8_t* classes = Table().classes[skip128Flag ? 1 : 0].data();
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const Form plain = {static_cast<char>(byte), 0, 0, 1};
        const Form escaped = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0x0f], 3};
        const unsigned cls = classes[byte];
        table.form[byte] = cls == kFixed ? escaped : plain;
        table.form[256 + byte] = cls == kPlain ? plain : escaped;
        table.drawn[byte] = cls == kDrawn ? 1 : 0;
        table.splittable[byte] = byte < 128 ? 1 : 0;
    }
    return table;
}

const FormTable& Forms(bool skip128Flag) {
    static const std::array<FormTable, 2> tables = {MakeFormTable(false), MakeFormTable(true)};
    return tables[skip128Flag ? 1 : 0];
}

// The draws as Random::DrawBytes gives them: escaped from this byte on, split from this one on.
constexpr unsigned kEscapeByte = Random::ByteFrom(kEscapeFrom);
constexpr unsigned kSplitByte = Random::ByteFrom(kSplitFrom);

// Bytes of a run handled per block: the draws a block needs are counted first (one for each drawn
// byte, and with splits one more for every byte) and made at once.
constexpr std::size_t kBlock = 1024;

// How many of the n bytes at p are drawn: all but the fixed ones and, with skip128Flag, those of
// 128 or more (no fixed byte is).
std::size_t CountDrawn(const unsigned char* p, std::size_t n, bool skip128Flag) {
    std::size_t notDrawn = 0;
    const std::uint8_t* classes = Table().classes[skip128Flag ? 1 : 0].data();
    for (std::size_t i = 0; i < n; ++i) {
        notDrawn += classes[p[i]] >> 1 ^ 1u;
    }
    return n - notDrawn;
}

// place(byte) for each of the n bytes, four to a turn so the loop's own cost is shared.
template <typename Place>
void PlaceEach(const unsigned char* p, std::size_t n, Place& place) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        place(p[i]);
        place(p[i + 1]);
        place(p[i + 2]);
        place(p[i + 3]);
    }
    for (; i < n; ++i) {
        place(p[i]);
    }
}

void ScalarEscapedBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
    const FormTable& forms = Forms(skip128Flag);
    // One more place, read (and ignored) by bytes that come after the last drawn one.
    std::array<std::uint8_t, kBlock + 1> draws;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = std::min(left, kBlock);
        const std::size_t drawCount = CountDrawn(p, n, skip128Flag);
        Rng().DrawBytes(draws.data(), drawCount);
        draws[drawCount] = 0;
        char* const start = output.Space(3 * n + 1);
        char* dst = start;
        std::size_t next = 0;
        const auto place = [&](unsigned char byte) {
            const Form& form =
                forms.form[(static_cast<unsigned>(draws[next] >= kEscapeByte) << 8) | byte];
            next += forms.drawn[byte];
            std::memcpy(dst, form.data(), 4);
            dst += form[3];
        };
        PlaceEach(p, n, place);
        output.Commit(static_cast<std::size_t>(dst - start));
        p += n;
        left -= n;
    }
}

void ScalarUnescapeScriptBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
    const FormTable& forms = Forms(skip128Flag);
    std::array<std::uint8_t, 2 * kBlock> draws;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = std::min(left, kBlock);
        Rng().DrawBytes(draws.data(), n + CountDrawn(p, n, skip128Flag));
        char* const start = output.Space(6 * n + 1);
        char* dst = start;
        std::size_t next = 0;
        const auto place = [&](unsigned char byte) {
            // The byte's own draw (when it has one) comes before its split draw.
            const Form& form =
                forms.form[(static_cast<unsigned>(draws[next] >= kEscapeByte) << 8) | byte];
            next += forms.drawn[byte];
            std::memcpy(dst, form.data(), 4);
            dst += form[3];
            // As SplitAfter: the draw always, the split never after a byte of 128 or more.
            const unsigned split =
                static_cast<unsigned>(draws[next] >= kSplitByte) & forms.splittable[byte];
            ++next;
            std::memcpy(dst, "'+'", 4);  // its three bytes kept only with a split
            dst += 3 * split;
        };
        PlaceEach(p, n, place);
        output.Commit(static_cast<std::size_t>(dst - start));
        p += n;
        left -= n;
    }
}

}  // namespace

namespace escape_detail {

namespace {

// Each byte's form: [escaped * 256 + byte], the byte itself or "%xx", its length last.
struct PercentForms {
    std::array<Form, 512> form{};
};

const PercentForms& Percents() {
    static const PercentForms forms = [] {
        PercentForms f;
        for (int b = 0; b < 256; ++b) {
            f.form[static_cast<std::size_t>(b)] = {static_cast<char>(b), 0, 0, 1};
            f.form[static_cast<std::size_t>(256 + b)] = {'%', kHexDigits[b >> 4],
                                                         kHexDigits[b & 0x0f], 3};
        }
        return f;
    }();
    return forms;
}

template <bool withSplits>
char* PlaceEachForm(const unsigned char* bytes, std::size_t n, unsigned escaped, unsigned split,
                    char* out) {
    const PercentForms& forms = Percents();
    for (std::size_t j = 0; j < n; ++j) {
        const Form& form = forms.form[((escaped >> j & 1u) << 8) | bytes[j]];
        std::memcpy(out, form.data(), 4);
        out += form[3];
        if constexpr (withSplits) {
            std::memcpy(out, "'+'", 4);  // its three bytes kept only with a split
            out += 3 * (split >> j & 1u);
        }
    }
    return out;
}

#if defined(__SSE2__)

constexpr std::size_t kBlocks = kChunk / 16;
// A chunk's draws: one per drawn byte, and with splits one more for every byte; 16 bytes more so
// that 64 bits can be read from any bit of them.
constexpr std::size_t kDrawBitBytes = 2 * kChunk / 8 + 16;

struct ChunkBits {
    // Per block of 16 bytes, bit j for byte j; no bits beyond the chunk's end.
    std::uint16_t fixed[kBlocks];
    std::uint16_t high[kBlocks];
    std::uint16_t drawn[kBlocks];
    // The outcomes of the chunk's draws, bit i of byte i / 8 for draw i, and then which bytes are
    // written as "%xx" and which are followed by a split.
    std::uint8_t escapes[kDrawBitBytes];
    std::uint8_t splits[kDrawBitBytes];
    std::uint16_t escaped[kBlocks];
    std::uint16_t split[kBlocks];
};

// How step 3 hands out the draws of four bytes, by their drawn bits m (a nibble) and the window w
// of draw outcomes that starts at their first draw.
struct DrawTables {
    // Without splits: the escaped bits of the four bytes; they take count[m] draws.
    std::uint8_t run[16][16];
    // With splits, where every byte takes a split draw after its own: the escaped bits and the
    // split bits; the four bytes take 4 + count[m] draws.
    std::uint8_t escape[16][256];
    std::uint8_t split[16][256];
    std::uint8_t count[16];
};

DrawTables MakeDrawTables() {
    DrawTables t{};
    for (unsigned m = 0; m < 16; ++m) {
        t.count[m] = static_cast<std::uint8_t>(std::popcount(m));
        for (unsigned w = 0; w < 256; ++w) {
            unsigned rank = 0;  // draws taken without splits
            unsigned at = 0;    // draws taken with splits
            for (unsigned j = 0; j < 4; ++j) {
                if ((m >> j & 1) != 0) {
                    if (w < 16 && (w >> rank & 1) != 0) {
                        t.run[m][w] |= static_cast<std::uint8_t>(1u << j);
                    }
                    ++rank;
                    t.escape[m][w] |= static_cast<std::uint8_t>((w >> at & 1) << j);
                    ++at;
                }
                t.split[m][w] |= static_cast<std::uint8_t>((w >> at & 1) << j);
                ++at;
            }
        }
    }
    return t;
}

const DrawTables& Deposits() {
    static const DrawTables tables = MakeDrawTables();
    return tables;
}

// 64 draw outcomes from draw `at` on (at least 57 of them are the chunk's).
std::uint64_t Window(const std::uint8_t* outcomes, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, outcomes + at / 8, sizeof word);
    return word >> (at % 8);
}

// Step 3's first half: escaped and split from the classes and the draws of a chunk of n bytes.
void HandOutDraws(ChunkBits& bits, std::size_t n, bool withSplits) {
    const DrawTables& t = Deposits();
    const std::size_t blocks = (n + 15) / 16;
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const unsigned drawn = bits.drawn[b];
        std::uint64_t escapes = Window(bits.escapes, at);
        unsigned escaped = 0;
        unsigned split = 0;
        if (!withSplits) {
            for (unsigned g = 0; g < 16; g += 4) {
                const unsigned m = drawn >> g & 15;
                escaped |= unsigned{t.run[m][escapes & 15]} << g;
                escapes >>= t.count[m];
                at += t.count[m];
            }
        } else {
            std::uint64_t splits = Window(bits.splits, at);
            for (unsigned g = 0; g < 16; g += 4) {
                const unsigned m = drawn >> g & 15;
                escaped |= unsigned{t.escape[m][escapes & 255]} << g;
                split |= unsigned{t.split[m][splits & 255]} << g;
                escapes >>= 4 + t.count[m];
                splits >>= 4 + t.count[m];
                at += 4 + t.count[m];
            }
        }
        const std::size_t left = n - 16 * b;
        const unsigned valid = left < 16 ? (1u << left) - 1 : 0xffffu;
        bits.escaped[b] = static_cast<std::uint16_t>(escaped | bits.fixed[b]);
        // As SplitAfter: never after a byte of 128 or more.
        bits.split[b] = static_cast<std::uint16_t>(split & ~unsigned{bits.high[b]} & valid);
    }
}

// The SSE2 form: bytes classified and draw outcomes gathered in vector registers, the draws made
// four lanes at a time in scalar registers (SSE2 multiplies only two lanes at once, no gain),
// the forms placed one by one from the bits, with no look-up of draws on the way.
template <bool withSplits>
std::size_t EscapeChunkSse2(const unsigned char* bytes, std::size_t n, bool skip128Flag,
                            std::uint64_t& state, char* out) {
    ChunkBits bits;
    const std::size_t blocks = (n + 15) / 16;
    const __m128i fixed[] = {_mm_set1_epi8('\n'), _mm_set1_epi8('\r'), _mm_set1_epi8('>'),
                             _mm_set1_epi8('<'),  _mm_set1_epi8('\\'), _mm_set1_epi8('%'),
                             _mm_set1_epi8('@'),  _mm_set1_epi8('\'')};
    // Drawn bytes counted per lane (at most kBlocks of them, under 256) and summed at the end.
    __m128i counts = _mm_setzero_si128();
    const __m128i keepHigh = _mm_set1_epi8(static_cast<char>(skip128Flag ? -1 : 0));
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t left = n - 16 * b;
        const unsigned char* at = bytes + 16 * b;
        // Past the end, bytes that take no draw (and whose bits are dropped).
        alignas(16) unsigned char last[16];
        if (left < 16) {
            std::memset(last, '\n', 16);
            std::memcpy(last, at, left);
            at = last;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hit = _mm_cmpeq_epi8(v, fixed[0]);
        for (std::size_t k = 1; k < 8; ++k) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, fixed[k]));
        }
        // With skip128Flag a byte of 128 or more takes no draw either (no fixed byte is one).
        const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i notDrawn = _mm_or_si128(hit, _mm_and_si128(high, keepHigh));
        counts = _mm_sub_epi8(counts, _mm_andnot_si128(notDrawn, _mm_set1_epi8(-1)));
        const unsigned valid = left < 16 ? (1u << left) - 1 : 0xffffu;
        const unsigned fixedBits = static_cast<unsigned>(_mm_movemask_epi8(hit)) & valid;
        const unsigned highBits = static_cast<unsigned>(_mm_movemask_epi8(v)) & valid;
        bits.fixed[b] = static_cast<std::uint16_t>(fixedBits);
        bits.high[b] = static_cast<std::uint16_t>(highBits);
        bits.drawn[b] =
            static_cast<std::uint16_t>(~static_cast<unsigned>(_mm_movemask_epi8(notDrawn)) & valid);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    const std::size_t drawnCount =
        static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));

    const std::size_t draws = withSplits ? n + drawnCount : drawnCount;
    alignas(16) std::uint8_t values[2 * kChunk + 16];
    Random generator;
    generator.SetState(state);
    generator.DrawBytes(values, draws);
    state = generator.State();
    std::memset(values + draws, 0, 16);
    const std::size_t groups = (draws + 15) / 16;
    const __m128i escapeFrom = _mm_set1_epi8(static_cast<char>(Random::ByteFrom(kEscapeFrom)));
    const __m128i splitFrom = _mm_set1_epi8(static_cast<char>(Random::ByteFrom(kSplitFrom)));
    for (std::size_t g = 0; g < groups; ++g) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 16 * g));
        // Unsigned v >= from: max(v, from) == v.
        const auto atLeast = [&](__m128i from) {
            return static_cast<std::uint16_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, from), v)));
        };
        const std::uint16_t escapes = atLeast(escapeFrom);
        std::memcpy(bits.escapes + 2 * g, &escapes, 2);
        if constexpr (withSplits) {
            const std::uint16_t splits = atLeast(splitFrom);
            std::memcpy(bits.splits + 2 * g, &splits, 2);
        }
    }
    // The bytes a window may read after the last draws (their bits are never handed out).
    std::memset(bits.escapes + 2 * groups, 0, 16);
    std::memset(bits.splits + (withSplits ? 2 * groups : 0), 0, 16);

    HandOutDraws(bits, n, withSplits);
    char* dst = out;
    for (std::size_t b = 0; b < blocks; ++b) {
        dst = PlaceEachForm<withSplits>(bytes + 16 * b, std::min<std::size_t>(16, n - 16 * b),
                                        bits.escaped[b], bits.split[b], dst);
    }
    return static_cast<std::size_t>(dst - out);
}

std::size_t EscapeChunkSse2(const unsigned char* bytes, std::size_t n, bool skip128Flag,
                            bool withSplits, std::uint64_t& state, char* out) {
    return withSplits ? EscapeChunkSse2<true>(bytes, n, skip128Flag, state, out)
                      : EscapeChunkSse2<false>(bytes, n, skip128Flag, state, out);
}

#endif

}  // namespace

}  // namespace escape_detail

namespace {

using ChunkForm = std::size_t (*)(const unsigned char*, std::size_t, bool, bool, std::uint64_t&,
                                  char*);

// The vector form of the instruction set in use, or none for the scalar one.
ChunkForm VectorForm() {
    switch (ActiveInstructionSet()) {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::kAvx2:
            return escape_detail::EscapeChunkAvx2;
#endif
#if defined(__SSE2__)
        case InstructionSet::kSse2:
            return escape_detail::EscapeChunkSse2;
#endif
        default:
            return nullptr;
    }
}

void WriteChunks(std::string_view bytes, ByteWriter& output, bool skip128Flag, bool withSplits,
                 ChunkForm form) {
    std::uint64_t state = Rng().State();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t n = std::min(left, escape_detail::kChunk);
        char* const out = output.Space(6 * n + 32);
        output.Commit(form(p, n, skip128Flag, withSplits, state, out));
        p += n;
        left -= n;
    }
    Rng().SetState(state);
}

}  // namespace

void WriteEscapedBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
    if (const ChunkForm form = VectorForm()) {
        WriteChunks(bytes, output, skip128Flag, /*withSplits=*/false, form);
    } else {
        ScalarEscapedBytes(bytes, output, skip128Flag);
    }
}

void WriteUnescapeScriptBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
    if (const ChunkForm form = VectorForm()) {
        WriteChunks(bytes, output, skip128Flag, /*withSplits=*/true, form);
    } else {
        ScalarUnescapeScriptBytes(bytes, output, skip128Flag);
    }
}

std::string_view FixedEscape(unsigned char byte) {
    switch (byte) {
        case '\n':
            return "%0a";
        case '\r':
            return "%0d";
        case '>':
            return "%3e";
        case '<':
            return "%3c";
        case '\\':
            return "%5c";
        case '%':
            return "%25";
        case '@':
            return "%40";
        case '\'':
            return "%27";
        default:
            return {};
    }
}

void WriteEscapedByte(unsigned char byte, ByteWriter& output, bool skip128Flag) {
    char form[3];
    const std::size_t length = EscapedForm(byte, skip128Flag, form);
    if (length == 1) {
        output.Put(static_cast<unsigned char>(form[0]));
    } else {
        output.Write(form, length);
    }
}

void WriteUnescapeScript(std::string_view text, ByteWriter& output, bool skip128Flag) {
    output.Write(kUnescapeScriptOpen);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        WriteEscapedByte(byte, output, skip128Flag);
        if (SplitAfter(byte)) {
            output.Write(kUnescapeSplit);
        }
    }
    output.Write(kUnescapeScriptClose);
}

std::string EscapeByteText(unsigned char byte) {
    char form[3];
    const std::size_t length = EscapedForm(byte, /*keepHighBytes=*/true, form);
    return std::string(form, length);
}

std::string EncodeAsUnescapeScript(std::string_view text) {
    std::string result(kUnescapeScriptOpen);
    result.reserve(kUnescapeScriptOpen.size() + text.size() * 2 + kUnescapeScriptClose.size());
    char form[3];
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        result.append(form, EscapedForm(byte, /*keepHighBytes=*/true, form));
        if (SplitAfter(byte)) {
            result.append(kUnescapeSplit);
        }
    }
    result.append(kUnescapeScriptClose);
    return result;
}

namespace {

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The length of the character or entity reference ("&amp;", "&#233;", "&#xE9;") that begins at
// text[at], or 0 when none does.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    const auto byteAt = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
    };
    bool (*digit)(unsigned char) = IsAsciiLetter;
    if (byteAt(i) == '#') {
        ++i;
        digit = IsAsciiDigit;
        if ((byteAt(i) | 0x20) == 'x') {
            ++i;
            digit = IsHexDigit;
        }
        if (!digit(byteAt(i))) {
            return 0;
        }
        while (digit(byteAt(i))) {
            ++i;
        }
    } else {
        if (!IsAsciiLetter(byteAt(i))) {
            return 0;
        }
        while (IsAsciiLetter(byteAt(i)) || IsAsciiDigit(byteAt(i))) {
            ++i;
        }
    }
    return byteAt(i) == ';' ? i + 1 - at : 0;
}

}  // namespace

std::string EncodeAsCharRefs(std::string_view text) {
    std::string result;
    result.reserve(text.size() * 5);
    bool outsideTag = true;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\'') {
            result.push_back(c);
            inQuotes = !inQuotes;
        } else if (byte == '<') {
            result.push_back(c);
            outsideTag = false;
            inQuotes = false;
        } else if (byte == '>') {
            result.push_back(c);
            inQuotes = false;
            outsideTag = true;
        } else if (byte == '\r' && (outsideTag || inQuotes)) {
            // The browser reads a line end of the page, CR LF or a lone CR, as one LF; a reference
            // to CR would escape that and show as a character of its own (in a <pre>, say).
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            }
            result.append("&#10;");
        } else if (byte < 128 && (outsideTag || inQuotes)) {
            // A reference the fragment already holds stays as it is: written as references of
            // its own letters it would show as "&amp;" instead of "&".
            const std::size_t reference = byte == '&' ? ReferenceLength(text, i) : 0;
            if (reference > 0) {
                result.append(text.substr(i, reference));
                i += reference - 1;
                continue;
            }
            result.append("&#");
            result.append(std::to_string(byte));
            result.push_back(';');
        } else {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace veil::engine
