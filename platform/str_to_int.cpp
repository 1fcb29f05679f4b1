/*
 * Converts text to a signed 32-bit number without accepting partial matches. TryStrToInt skips
 * blanks and picks ParseHex or ParseDecimal by the prefix, passing the position where the rest
 * begins. StrToInt builds on it and throws where it returns nothing.
 */
#include "platform/str_to_int.h"

#include <cstddef>

#include "platform/error.h"

namespace veil::platform {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> ParseHex(const std::string& text, std::size_t pos) {
    const std::size_t digits = text.size() - pos;
    // Eight digits fill 32 bits. Leading zeros count as well, so "$000000001" is refused.
    if (digits == 0 || digits > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int d = HexDigit(text[pos]);
        if (d < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(const std::string& text, std::size_t pos) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size())
        return std::nullopt;
    // The negative range reaches one further: "-2147483648" converts, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value small enough that the next multiplication by ten
        // cannot overflow 64 bits.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos == text.size())
        return std::nullopt;
    const char c = text[pos];
    if (c == '$' || c == 'x' || c == 'X')
        return ParseHex(text, pos + 1);
    // A sign is handled in ParseDecimal alone, so "-0x10" goes there and fails at the "x".
    if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        return ParseHex(text, pos + 2);
    }
    return ParseDecimal(text, pos);
}

std::int32_t StrToInt(const std::string& text) {
    if (const auto value = TryStrToInt(text))
        return *value;
    throw Error("'" + text + "' is not a valid integer value");
}

}  // namespace veil::platform
