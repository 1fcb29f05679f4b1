#include "engine/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veil::engine {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A draw of 76 or more escapes a byte: 24 chances in 100.
constexpr int kEscapeFrom = 76;
// A draw of 96 or more splits the string after a byte: 4 chances in 100.
constexpr int kSplitFrom = 96;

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
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i fixed[] = {_mm_set1_epi8('\n'), _mm_set1_epi8('\r'), _mm_set1_epi8('>'),
                             _mm_set1_epi8('<'),  _mm_set1_epi8('\\'), _mm_set1_epi8('%'),
                             _mm_set1_epi8('@'),  _mm_set1_epi8('\'')};
    const __m128i highBit = _mm_set1_epi8(static_cast<char>(skip128Flag ? 0x80 : 0));
    // Per-lane counts (a lane sees at most kBlock / 16 = 64 bytes of a block), summed at the end.
    __m128i counts = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_cmpeq_epi8(v, fixed[0]);
        for (std::size_t k = 1; k < 8; ++k) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, fixed[k]));
        }
        // A byte of 128 or more counts too with skip128Flag (no fixed byte is one).
        const __m128i high = _mm_cmpeq_epi8(_mm_and_si128(v, highBit), highBit);
        hit = _mm_or_si128(hit, skip128Flag ? high : _mm_setzero_si128());
        counts = _mm_sub_epi8(counts, hit);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    notDrawn += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
    const std::uint8_t* classes = Table().classes[skip128Flag ? 1 : 0].data();
    for (; i < n; ++i) {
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

}  // namespace

void WriteEscapedBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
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

void WriteUnescapeScriptBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag) {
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
