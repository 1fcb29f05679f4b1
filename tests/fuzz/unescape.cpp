#include "unescape.h"

namespace veil::fuzz {

namespace {

constexpr std::string_view kOpen = "<script language=JavaScript>document.write(unescape('";
constexpr std::string_view kSplit = "'+'";
constexpr std::string_view kClose = "'))</script>";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string of one script, from just after its opening piece; advances `at` past its closing one.
std::optional<std::string> ScriptString(std::string_view page, std::size_t& at) {
    std::string bytes;
    while (at < page.size()) {
        const char c = page[at];
        if (c == '\'') {
            if (page.substr(at, kSplit.size()) == kSplit) {
                at += kSplit.size();
                continue;
            }
            if (page.substr(at, kClose.size()) == kClose) {
                at += kClose.size();
                return bytes;
            }
            return std::nullopt;
        }
        if (c == '\\' || c == '\r' || c == '\n' || c == '<' || c == '>') {
            return std::nullopt;
        }
        if (c == '%') {
            if (at + 2 >= page.size()) return std::nullopt;
            const int hi = HexValue(page[at + 1]);
            const int lo = HexValue(page[at + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes.push_back(static_cast<char>(hi * 16 + lo));
            at += 3;
            continue;
        }
        bytes.push_back(c);
        ++at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UnescapePage(std::string_view page) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = page.find(kOpen, at);
        if (open == std::string_view::npos) {
            out.append(page.substr(at));
            return out;
        }
        out.append(page.substr(at, open - at));
        at = open + kOpen.size();
        const auto bytes = ScriptString(page, at);
        if (!bytes) return std::nullopt;
        out.append(*bytes);
    }
}

std::string DecodeCharRefs(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "&#") {
            std::size_t j = i + 2;
            unsigned value = 0;
            while (j < text.size() && j < i + 6 && text[j] >= '0' && text[j] <= '9') {
                value = value * 10 + static_cast<unsigned>(text[j] - '0');
                ++j;
            }
            if (j > i + 2 && j < text.size() && text[j] == ';' && value < 256) {
                out.push_back(static_cast<char>(value));
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::optional<std::string> DecodeOctalString(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size();) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\\') {
            if (i + 1 < body.size() && body[i + 1] == '\\') {
                out.push_back('\\');
                i += 2;
                continue;
            }
            if (i + 3 >= body.size()) return std::nullopt;
            unsigned value = 0;
            for (std::size_t k = 1; k <= 3; ++k) {
                const char d = body[i + k];
                if (d < '0' || d > '7') return std::nullopt;
                value = value * 8 + static_cast<unsigned>(d - '0');
            }
            if (value > 255) return std::nullopt;
            out.push_back(static_cast<char>(value));
            i += 4;
            continue;
        }
        // Only the characters 64 to 127 stand for themselves.
        if (c < 64 || c > 127) return std::nullopt;
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return out;
}

}  // namespace veil::fuzz
