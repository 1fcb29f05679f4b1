#include "platform/code_page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace veil::platform {

namespace {

std::mutex& CodesetMutex() {
    static std::mutex m;
    return m;
}

std::string& ChosenCodeset() {
    static std::string codeset;
    return codeset;
}

// The codeset of the locale the user's environment names, whatever the program set for itself.
std::string LocaleCodeset() {
    std::string codeset;
    if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        codeset = ::nl_langinfo_l(CODESET, user);
        ::freelocale(user);
    }
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
        codeset == "US-ASCII" || codeset == "646") {
        return "UTF-8";
    }
    return codeset;
}

bool IsUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf8";
}

bool IsLatin1(const std::string& codeset) {
    return codeset == "ISO-8859-1" || codeset == "ISO8859-1" || codeset == "latin1";
}

// A text between the bytes and the screen: Unicode characters, and bytes that are no character
// of the codeset, kept as kRaw + the byte (above every Unicode character).
using Units = std::vector<char32_t>;
constexpr char32_t kRaw = 0x110000;
constexpr char16_t kOpen = 0x27E8;   // "⟨"
constexpr char16_t kClose = 0x27E9;  // "⟩"

const char* Utf32Name() {
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

// The length of the well-formed UTF-8 character at text[at], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;  // no overlong forms
        if (b0 == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

Units DecodeUtf8(const std::string& text) {
    Units units;
    units.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        const auto b0 = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            units.push_back(kRaw + b0);
            ++at;
            continue;
        }
        char32_t c = length == 1 ? b0 : b0 & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        units.push_back(c);
        at += length;
    }
    return units;
}

void EncodeUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Runs iconv over text; onError is told of each unit that could not be converted (or that is cut
// off at the end), which is then skipped. False when the conversion is not available at all.
template <class OnError>
bool Convert(const std::string& from, const std::string& to, const std::string& text,
             std::size_t unitSize, std::string& out, OnError onError) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            const std::size_t skip = std::min(unitSize, inLeft);
            onError(std::string_view(in, skip));
            in += skip;
            inLeft -= skip;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    ::iconv_close(cd);
    return true;
}

// Bytes of an 8-bit or multi-byte codeset into units: through UTF-32, each byte that does not
// convert kept as itself.
Units DecodeOther(const std::string& codeset, const std::string& text) {
    Units units;
    std::string utf32;
    const auto flush = [&] {
        for (std::size_t i = 0; i + 4 <= utf32.size(); i += 4) {
            char32_t c = 0;
            std::memcpy(&c, utf32.data() + i, 4);
            units.push_back(c);
        }
        utf32.clear();
    };
    const bool ok = Convert(codeset, Utf32Name(), text, 1, utf32, [&](std::string_view bad) {
        flush();
        for (const char b : bad)
            units.push_back(kRaw + static_cast<unsigned char>(b));
    });
    if (!ok) {
        for (const char b : text)
            units.push_back(kRaw + static_cast<unsigned char>(b));
        return units;
    }
    flush();
    return units;
}

bool IsUpperHex(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Whether the units from at on would be read as the start of a byte's form or of a doubled "⟨"
// once shown: a byte, a "⟨", or two upper-case hex digits and "⟩".
bool ReadsAsForm(const Units& units, std::size_t at) {
    if (at >= units.size())
        return false;
    if (units[at] >= kRaw || units[at] == kOpen)
        return true;
    return at + 2 < units.size() && IsUpperHex(units[at]) && IsUpperHex(units[at + 1]) &&
           units[at + 2] == kClose;
}

QString Show(const Units& units) {
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(static_cast<qsizetype>(units.size()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t c = units[i];
        if (c >= kRaw) {
            const unsigned b = c - kRaw;
            out += QChar(kOpen);
            out += QChar(kHex[b >> 4]);
            out += QChar(kHex[b & 0xF]);
            out += QChar(kClose);
        } else if (c == kOpen) {
            out += QChar(kOpen);
            if (ReadsAsForm(units, i + 1))
                out += QChar(kOpen);
        } else if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(static_cast<char16_t>(c));
        }
    }
    return out;
}

int HexValue(char16_t c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The screen's text into units: a byte's form back into the byte, "⟨⟨" into one "⟨", a lone
// surrogate (no character at all) into "?".
Units Read(const QString& text) {
    Units units;
    units.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == kOpen) {
            if (i + 1 < n && text[i + 1].unicode() == kOpen) {
                units.push_back(kOpen);
                ++i;
            } else if (i + 3 < n && IsUpperHex(text[i + 1].unicode()) &&
                       IsUpperHex(text[i + 2].unicode()) && text[i + 3].unicode() == kClose) {
                units.push_back(kRaw + static_cast<char32_t>(HexValue(text[i + 1].unicode()) * 16 +
                                                             HexValue(text[i + 2].unicode())));
                i += 3;
            } else {
                units.push_back(kOpen);
            }
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            units.push_back(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            units.push_back('?');
        } else {
            units.push_back(c);
        }
    }
    return units;
}

// Where the last character of another codeset that lies wholly within the first maxBytes bytes
// ends: iconv is given room for one character at a time.
std::size_t LastBoundaryWithin(const std::string& codeset, const std::string& text,
                               std::size_t maxBytes) {
    iconv_t cd = ::iconv_open(Utf32Name(), codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return maxBytes;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t boundary = 0;
    while (inLeft > 0) {
        char unit[4];
        char* outPtr = unit;
        std::size_t outLeft = sizeof unit;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ++in;  // a byte that is no character counts as one
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r == static_cast<std::size_t>(-1) && outLeft == sizeof unit) {
            break;  // no room even for one character: cannot happen for UTF-32
        }
        const auto done = static_cast<std::size_t>(in - text.data());
        if (done > maxBytes)
            break;
        boundary = done;
    }
    ::iconv_close(cd);
    return boundary;
}

}  // namespace

std::string ScreenCodeset() {
    std::lock_guard lock(CodesetMutex());
    std::string& codeset = ChosenCodeset();
    if (codeset.empty())
        codeset = LocaleCodeset();
    return codeset;
}

void SetScreenCodeset(std::string codeset) {
    std::lock_guard lock(CodesetMutex());
    ChosenCodeset() = std::move(codeset);
}

QString ToScreen(const std::string& text) {
    const std::string codeset = ScreenCodeset();
    if (IsUtf8(codeset))
        return Show(DecodeUtf8(text));
    if (IsLatin1(codeset))  // every byte is a character, and "⟨" is none of them
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return Show(DecodeOther(codeset, text));
}

std::string FromScreen(const QString& text) {
    const std::string codeset = ScreenCodeset();
    const Units units = Read(text);
    std::string out;
    out.reserve(units.size());
    if (IsUtf8(codeset)) {
        for (const char32_t c : units) {
            if (c >= kRaw)
                out += static_cast<char>(c - kRaw);
            else
                EncodeUtf8(c, out);
        }
        return out;
    }
    // Runs of characters through iconv (an unconvertible one becomes "?"), bytes as they are.
    std::string run;
    const auto flush = [&] {
        Convert(Utf32Name(), codeset, run, 4, out, [&](std::string_view) { out += '?'; });
        run.clear();
    };
    for (const char32_t c : units) {
        if (c >= kRaw) {
            flush();
            out += static_cast<char>(c - kRaw);
        } else {
            run.append(reinterpret_cast<const char*>(&c), 4);
        }
    }
    flush();
    return out;
}

std::string CutToWholeCharacters(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    const std::string codeset = ScreenCodeset();
    if (IsUtf8(codeset)) {
        // The character that the cut would split starts at most three bytes before it.
        for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
            const std::size_t at = maxBytes - back;
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
                if (Utf8Length(text, at) > back)
                    maxBytes = at;
                break;
            }
        }
    } else if (!IsLatin1(codeset)) {
        maxBytes = LastBoundaryWithin(codeset, text, maxBytes);
    }
    text.resize(maxBytes);
    return text;
}

}  // namespace veil::platform
