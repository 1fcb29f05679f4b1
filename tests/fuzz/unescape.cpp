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

// The bytes that a script string does not simply stand for.
bool SpecialInScript(char c) {
    return c == '\'' || c == '%' || c == '\\' || c == '\r' || c == '\n' || c == '<' || c == '>';
}

// The string of one script, from just after its opening piece, appended to out; advances `at`
// past its closing one. False when it is not well formed. The plain runs go in whole: these
// decoders read every byte of every output, so they must cost little beside the engine.
bool ScriptString(std::string_view page, std::size_t& at, std::string& out) {
    while (at < page.size()) {
        std::size_t run = at;
        while (run < page.size() && !SpecialInScript(page[run])) ++run;
        out.append(page.substr(at, run - at));
        at = run;
        if (at == page.size()) break;
        const char c = page[at];
        if (c == '\'') {
            if (page.substr(at, kSplit.size()) == kSplit) {
                at += kSplit.size();
                continue;
            }
            if (page.substr(at, kClose.size()) == kClose) {
                at += kClose.size();
                return true;
            }
            return false;
        }
        if (c != '%' || at + 2 >= page.size()) return false;
        const int hi = HexValue(page[at + 1]);
        const int lo = HexValue(page[at + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        at += 3;
    }
    return false;
}

}  // namespace

std::optional<std::string> UnescapePage(std::string_view page) {
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = page.find(kOpen, at);
        if (open == std::string_view::npos) {
            out.append(page.substr(at));
            return out;
        }
        out.append(page.substr(at, open - at));
        at = open + kOpen.size();
        if (!ScriptString(page, at, out)) return std::nullopt;
    }
}

std::string DecodeCharRefs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = i;
        while (run < text.size() && text[run] != '&') ++run;
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        if (i + 1 < text.size() && text[i + 1] == '#') {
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
    // Every form is at least one character long, so the text is never longer than the body.
    std::string out(body.size(), '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < body.size();) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c != '\\') {
            // Only the characters 64 to 127 stand for themselves.
            if (c < 64 || c > 127) return std::nullopt;
            out[n++] = static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 < body.size() && body[i + 1] == '\\') {
            out[n++] = '\\';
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
        out[n++] = static_cast<char>(value);
        i += 4;
    }
    out.resize(n);
    return out;
}

}  // namespace veil::fuzz
