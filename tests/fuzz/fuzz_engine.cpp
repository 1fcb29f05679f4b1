// libFuzzer target of the engine: page bytes and options in, and every output read back as the
// browser would read it.
//
// Input: byte 0 picks the work (its top two bits) and the protection type, bytes 1 to 5 the
// options, the tags to skip and the stream buffer size; the rest is the page (or the password and
// the page, or the clipboard text). Checks:
// - a protected page un-escapes back to what pass 1 wrote (modelled here on its own), with only the
//   signature and the spaces after a capped link added; every script string is well formed;
// - the output does not depend on the buffer size, and the tail additions only append;
// - the step-by-step transformer, and the fast one with each instruction set the processor has,
//   write the same bytes;
// - the page protected once through real files is the one protected in memory, its source is
//   left as it was and nothing is left beside it; every other protection of an input runs in
//   memory, where it costs no system calls;
// - a password page's stored text XORs back to the trimmed, mapped page and its check value is the
//   password's, and every instruction set and the file read in small pieces write the same page;
//   a refused password is refused for the documented reasons only;
// - both clipboard encodings decode back to their text.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entities.h"
#include "engine/error.h"
#include "engine/escape.h"
#include "engine/instruction_set.h"
#include "engine/password.h"
#include "engine/protect.h"
#include "engine/random.h"
#include "tests/engine/memory_page.h"
#include "edge_counters.h"
#include "unescape.h"

namespace {

using namespace veil::engine;
using veil::engine::testing::Form;
using veil::engine::testing::ProtectInMemory;
namespace fs = std::filesystem;

// The folder of this process's files, on a RAM disk where there is one; empty until made.
fs::path g_workDir;

void RemoveWorkDir() {
    if (g_workDir.empty()) return;
    std::error_code ignored;
    fs::remove_all(g_workDir, ignored);
    g_workDir.clear();
}

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "engine fault: %s\n", what);
    RemoveWorkDir();
    std::abort();
}

void Expect(bool ok, const char* what) {
    if (!ok) Fault(what);
}

const fs::path& WorkDir() {
    if (g_workDir.empty()) {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("veil-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        g_workDir = dir;
        static const bool removedAtExit = std::atexit(RemoveWorkDir) == 0;
        (void)removedAtExit;
    }
    return g_workDir;
}

std::string Path(const char* name) { return (WorkDir() / name).string(); }

// Plain system calls: a stream object would allocate and fill a buffer on every use.
void Put(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Expect(fd >= 0, "a page of the work folder cannot be written");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Expect(n > 0, "a page of the work folder cannot be written");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string Get(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Expect(fd >= 0, "a page of the work folder cannot be read");
    struct stat st {};
    Expect(::fstat(fd, &st) == 0, "a page of the work folder cannot be read");
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize(done + 4096);
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        Expect(n >= 0, "a page of the work folder cannot be read");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// The names in the work folder.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(WorkDir().c_str());
    Expect(dir != nullptr, "the work folder cannot be listed");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// ---- pass 1, modelled from the page format ----

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool exhausted = false;
};

// Copies through the first occurrence of pattern read by this call, tracking scripts on the way.
// The window is the last pattern-length bytes read by this call.
void CopyThrough(std::string_view pattern, Reader& in, std::string& out, bool& insideScript) {
    const std::size_t start = in.at;
    for (;;) {
        if (in.at >= in.bytes.size()) {
            in.exhausted = true;
            break;
        }
        ++in.at;
        if (in.at - start < pattern.size()) continue;
        const std::string_view window = in.bytes.substr(in.at - pattern.size(), pattern.size());
        if (pattern.size() >= 5) {
            if (EqualFolded(window.substr(0, 5), "<scri")) insideScript = true;
            else if (EqualFolded(window.substr(0, 5), "</scr")) insideScript = false;
        }
        if (EqualFolded(window, pattern)) break;
    }
    out.append(in.bytes.substr(start, in.at - start));
}

// A comment's text, with a space wherever the browser would end the comment early.
std::string Comment(const std::string& text) {
    std::string t = (text.rfind(">", 0) == 0 || text.rfind("->", 0) == 0) ? " " : "";
    for (std::size_t i = 0; i < text.size(); ++i) {
        t += text[i];
        const bool closes = i + 1 < text.size() && (text[i + 1] == '>' || text[i + 1] == '!');
        if (closes && i > 0 && text[i] == '-' && text[i - 1] == '-') t += ' ';
    }
    return "\r\n<!--" + t + "-->\r\n";
}

std::string EmptyLines() {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\r\n";
    return s;
}

bool Silent(const std::string& text) { return text.size() >= 2 && text[0] == 'N' && text[1] == 'O'; }

std::string PassOne(std::string_view page, const ProtectionOptions& o) {
    std::string out;
    Reader in{page};
    if (page.substr(0, 3) == "\xEF\xBB\xBF") {
        out += page.substr(0, 3);
        in.at = 3;
    }
    if (o.emptyLinesText) out += Comment(*o.emptyLinesText) + EmptyLines();
    if (o.copyText) out += Comment(*o.copyText);
    out += "\r\n<!-- Powered by Quorvane Veilmark Pro. More info in www.quorvane.example-->\r\n\r\n";
    if (o.killFrames) {
        out += "\r\n<script>if(frames){if(top.frames.length>0)top.location.href=self.location;}</script>\r\n";
    }
    bool inside = false;
    CopyThrough("<head", in, out, inside);
    CopyThrough(">", in, out, inside);
    if (o.disCache) out += "\r\n  <meta http-equiv='pragma' content='no-cache'>\r\n";
    if (o.expired) out += "\r\n  <meta http-equiv='expires' content='-1'>\r\n";
    if (o.disRobots) out += "\r\n  <meta name='robots' content='noindex'>\r\n";
    if (o.revisit) out += "\r\n  <meta name='revisit-after' content='1 days'>\r\n";
    if (o.ie6ImageToolbar) out += "\r\n<meta http-equiv='imagetoolbar' content='no'>\r\n";
    inside = false;
    do {
        CopyThrough("<body", in, out, inside);
    } while (inside && !in.exhausted);
    CopyThrough(">", in, out, inside);
    if (o.rMouseText && !Silent(*o.rMouseText)) {
        std::string t;
        for (char c : *o.rMouseText) {
            if (c == '\'' || c == '\\') t += '\\';
            if (c == '\r') t += "\\r";
            else if (c == '\n') t += "\\n";
            else if (c == '<') t += "\\x3C";
            else if (static_cast<unsigned char>(c) < 32 && c != '\t') {
                static const char* hex = "0123456789ABCDEF";
                t += std::string("\\x") + hex[(c >> 4) & 15] + hex[c & 15];
            } else t += c;
        }
        out += "\r\n  <script language=JavaScript>    function mp(e){if(document.all){if((event.button==2)||"
               "(event.button==3)){alert('" + t + "'); return false}}if(document.layers){if(e.which==3){alert('" +
               t + "'); return false}}}if (document.layers) {document.captureEvents(event.mousedown)}"
               "document.onmousedown=mp;  </script>\r\n";
    }
    if (o.disSelect) {
        out += "\r\n<script language=javaScript>document.onselectstart=new Function(\"return false\");"
               "document.ondragstart=new Function(\"return false\");</script>\r\n";
    }
    out += page.substr(in.at);
    return out;
}

// ---- the options from the input ----

constexpr const char* kRows[][2] = {
    {"<h1", "</h1>"},      {"<b", "</b>"},          {"<script", "</script>"}, {"</html", "</html>"},
    {"<pre>", "</pre>"},   {"<!--", "-->"},         {"<div class=keepme", "</div>"},
    {"<x", ""},            {"<table", "</table>"},  {"<a ", "</a>"},       {"</body", ">"},
    {"<p", ">"},           {"<meta", ">"},          {"<1234567890123456789x", "</ab>"},
    {"<i", "</i>"},
};

constexpr const char* kTexts[] = {"",        "NO", "NOTE: it's \"mine\"",           "No", "a'b\\c",
                                  "->x--!>", "<b>&amp;</b>\r\n</script>\x01--", "\xe9\xff"};

struct Parsed {
    ProtectionOptions options;
    std::size_t bufferSize = kDefaultBufferSize;
};

Parsed ParseOptions(const std::uint8_t* d) {
    Parsed p;
    ProtectionOptions& o = p.options;
    const int type = d[0] & 3;
    o.crType = type == 3 ? static_cast<CryptType>(7 + (d[0] >> 2 & 7)) : static_cast<CryptType>(type);
    o.crHead = d[1] & 1;
    o.skip128 = d[1] & 2;
    o.sign = d[1] & 4;
    o.killFrames = d[1] & 8;
    o.disSelect = d[1] & 16;
    o.disCache = o.expired = d[1] & 32;
    o.disRobots = o.revisit = o.ie6ImageToolbar = d[1] & 64;
    o.disPrint = d[1] & 128;
    const auto text = [](int bits) { return std::string(kTexts[bits & 7]); };
    if (d[2] & 1) o.copyText = text(d[2] >> 1);
    if (d[2] & 16) o.rMouseText = text(d[2] >> 5);
    if (d[3] & 1) o.emptyLinesText = text(d[3] >> 1);
    if (d[3] & 16) o.disOffUrl = text(d[3] >> 5);
    if (d[4] & 1) {
        o.stBarText = text(d[4] >> 1);
        o.stBarWidth = (d[4] & 16) ? -5 : 40;
        o.stBarSpeed = (d[4] & 32) ? 0 : 100;
    }
    o.tagPairs = DefaultTagPairTable();
    const int rows = d[4] >> 6;
    for (int i = 0; i < rows; ++i) {
        const int pick = (i == 0 ? d[5] : d[5] >> 4) & 15;
        if (pick < 15) o.tagPairs[2 + static_cast<std::size_t>(i)].Set(kRows[pick][0], kRows[pick][1]);
    }
    const int buffers[] = {7, 64, 4096, static_cast<int>(kDefaultBufferSize)};
    p.bufferSize = static_cast<std::size_t>(buffers[(d[0] >> 2) & 3]);
    return p;
}

// ---- the checks ----

// The page un-escaped equals pass 1, with at most the signature before a closing row and, in the
// link modes, spaces after a link that was left plain.
void ExpectPassOneBack(const std::string& shown, const std::string& pass1, const ProtectionOptions& o) {
    const std::string signature =
        "\r\n<p><div align=center><font face=Verdana size=1><a title='Quorvane Veilmark Pro - anti-SPAM and "
        "Web Content protection utility' href=https://www.quorvane.example/>Powered by <strong>Quorvane Veilmark "
        "Pro</strong></a></font></div>\r\n";
    const bool linkMode = o.crType != CryptType::ctWholePage;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < shown.size()) {
        // The first byte decides first: a comparison at every place would cost as much as the
        // protection, and each one that differs is handed to the fuzzer as a hint.
        if (o.sign && shown[i] == signature[0] && shown.compare(i, signature.size(), signature) == 0 &&
            pass1.compare(j, signature.size(), signature) != 0) {
            i += signature.size();
            continue;
        }
        if (j < pass1.size() && shown[i] == pass1[j]) {
            ++i;
            ++j;
            continue;
        }
        Expect(linkMode && shown[i] == ' ', "the page does not un-escape back to what pass 1 wrote");
        ++i;
    }
    Expect(j == pass1.size(), "bytes of the page are missing from the output");
}

std::string ProtectedInMemory(std::string_view page, const ProtectionOptions& options,
                              std::size_t bufferSize, Form form = Form::kFast) {
    return ProtectInMemory(page, options, bufferSize, form, WorkDir().string() + "/");
}

void FuzzProtect(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return;
    const Parsed parsed = ParseOptions(data);
    const ProtectionOptions& options = parsed.options;
    const std::string_view page(reinterpret_cast<const char*>(data) + 6, size - 6);

    // The comparisons run in memory, through the same buffered streams as files. First the form
    // the program runs: the fast transformer, the best instruction set, the default buffers.
    const std::string a = ProtectedInMemory(page, options, kDefaultBufferSize);
    {
        // Every other protection below counts for the fuzzer by the edges it reaches, not by how
        // often: with small buffers the same page takes each refill edge hundreds of times, and
        // those counts alone made the fuzzer keep (and mostly run) the inputs with 7-byte buffers.
        const veil::fuzz::EdgesOnly edgesOnly;
        if (parsed.bufferSize != kDefaultBufferSize) {
            Expect(ProtectedInMemory(page, options, parsed.bufferSize) == a, "the output depends on the buffer size");
        }
        // Same clock, so same draws: byte for byte the same page.
        Expect(ProtectedInMemory(page, options, parsed.bufferSize, Form::kReference) == a,
               "the fast transformer differs from the step-by-step one");
        // Each other instruction set with the input's own buffers: with 7-byte buffers every
        // stretch a search or the escaping gets is short and ends close to the bytes held, and
        // each set takes its own path through such stretches.
        const InstructionSet best = ActiveInstructionSet();
        for (const InstructionSet set : AvailableInstructionSets()) {
            if (set == best) continue;  // that is how `a` was made
            ForceInstructionSet(set);
            const std::string s = ProtectedInMemory(page, options, parsed.bufferSize);
            ForceInstructionSet(std::nullopt);
            Expect(s == a, "an instruction set changes the protected page");
        }

        // Once through files, so that the reads, writes and replacing of real files are fuzzed
        // too. From 64 bytes on the file streams meet all their cases (a read cut at the buffer, a
        // full buffer written out, a long write going straight through), while a 7-byte buffer
        // would cost a system call per 7 bytes; the runs in memory keep the 7-byte buffers.
        const std::size_t wideBuffer = std::max<std::size_t>(parsed.bufferSize, 64);
        const std::string input = Path("page.htm");
        Put(input, page);
        ProtectHtmlFile(input, Path("a.htm"), options, wideBuffer);
        Expect(Get(Path("a.htm")) == a, "the page protected through files differs from the one in memory");
        Expect(Get(input) == page, "the source page was changed");
        for (const std::string& name : Names()) {
            Expect(name.find(".htm") != std::string::npos && name[0] != '.', "a file was left beside the pages");
        }
    }

    // Without the tail additions, the same page in the same second is a prefix of it.
    ProtectionOptions noTail = options;
    if (noTail.rMouseText && Silent(*noTail.rMouseText)) noTail.rMouseText.reset();
    noTail.disOffUrl.reset();
    noTail.stBarText.reset();
    noTail.disPrint = false;
    std::string b = ProtectedInMemory(page, noTail, kDefaultBufferSize);
    std::string_view av(a);
    if (options.emptyLinesText) {
        const std::string end = EmptyLines();
        Expect(av.size() >= end.size() && av.substr(av.size() - end.size()) == end, "no empty lines at the end");
        Expect(b.size() >= end.size() && b.substr(b.size() - end.size()) == end, "no empty lines at the end");
        av.remove_suffix(end.size());
        b.resize(b.size() - end.size());
    }
    Expect(av.substr(0, b.size()) == b, "the tail additions changed more than the tail");
    Expect(b.size() >= 2 && b.substr(b.size() - 2) == "\r\n", "no line break after the page");
    b.resize(b.size() - 2);

    const std::string pass1 = PassOne(page, options);
    // A page that itself holds the script's opening piece cannot be read back unambiguously.
    if (pass1.find("document.write(unescape('") != std::string::npos) return;
    const auto shown = veil::fuzz::UnescapePage(b);
    Expect(shown.has_value(), "a script of the output is not well formed");
    ExpectPassOneBack(*shown, pass1, options);
}

std::int32_t CheckValue(std::string_view password, std::int32_t xorStart, std::int32_t sumStart) {
    std::uint32_t x = static_cast<std::uint32_t>(xorStart);
    std::uint32_t s = static_cast<std::uint32_t>(sumStart);
    for (std::size_t i = 0; i < password.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(password[i])));
        x ^= (i % 2 == 0) ? c : (c << 8);
        s += c;
    }
    return static_cast<std::int32_t>(x + s + static_cast<std::uint32_t>(password.size()));
}

// The number after "name=" up to the next ";".
long long NumberAfter(const std::string& page, const char* name) {
    const std::size_t at = page.find(name);
    Expect(at != std::string::npos, "a value of the password page is missing");
    return std::strtoll(page.c_str() + at + std::string_view(name).size(), nullptr, 10);
}

void FuzzPassword(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t length = std::min<std::size_t>(data[1] & 15, size - 2);
    const std::string password(reinterpret_cast<const char*>(data) + 2, length);
    const std::string_view content(reinterpret_cast<const char*>(data) + 2 + length, size - 2 - length);
    const std::string input = Path("pw.htm");
    const std::string output = Path("pw-out.htm");
    Put(input, content);
    Put(output, "old");

    std::string_view trimmed = content;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) < 32) trimmed.remove_suffix(1);
    bool ascii = true;
    for (char c : password) ascii = ascii && static_cast<unsigned char>(c) < 128;
    const bool refusable = !ascii || (password.size() < 2 && !trimmed.empty());

    try {
        PasswordProtectHtmlFile(input, output, password);
    } catch (const EngineError&) {
        Expect(refusable, "a good password was refused");
        Expect(Get(output) == "old", "a refused password changed the target");
        return;
    }
    Expect(!refusable, "a password the page can never accept was taken");

    const std::string page = Get(output);
    Expect(page.find('\n') == std::string::npos && page.find('\r') == std::string::npos, "a line break in the password page");
    const std::size_t start = page.find("page=\"");
    const std::size_t end = page.find("\";ipwd=");
    Expect(start != std::string::npos && end != std::string::npos && end >= start + 6, "no page text in the script");
    const auto stored = veil::fuzz::DecodeOctalString(std::string_view(page).substr(start + 6, end - start - 6));
    Expect(stored.has_value(), "the page text is not a well-formed string");

    std::string mapped;
    mapped.reserve(trimmed.size());
    for (char c : trimmed) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 160) mapped += EntityName(b);
        else mapped += c;
    }
    Expect(stored->size() == mapped.size(), "the stored text has the wrong length");
    const std::string key = password + password;
    for (std::size_t j = 0; j < mapped.size(); ++j) {
        const std::size_t k = j % (password.size() / 2) + j % password.size();
        Expect(static_cast<char>((*stored)[j] ^ key[k]) == mapped[j], "the stored text does not decode to the page");
    }
    const long long check = NumberAfter(page, "ipwd=");
    const long long xorStart = NumberAfter(page, "res=");
    const long long sumStart = NumberAfter(page, "add=");
    Expect(sumStart >= 5000 && sumStart <= 9999 && xorStart >= 300000 && xorStart < 500000, "a start value out of range");
    Expect(check == CheckValue(password, static_cast<std::int32_t>(xorStart), static_cast<std::int32_t>(sumStart)),
           "the check value is not the password's");

    // Same clock, so same starts: each instruction set writes the same page, in memory.
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    const InstructionSet best = ActiveInstructionSet();
    for (const InstructionSet set : AvailableInstructionSets()) {
        if (set == best) continue;  // that is how `page` was made
        ForceInstructionSet(set);
        const std::string s = BuildPasswordPage(content, password, starts);
        ForceInstructionSet(std::nullopt);
        Expect(s == page, "an instruction set changes the password page");
    }
    // Read in pieces of 64 bytes, the content is cut inside runs of control bytes and entity
    // references alike; counted by the edges it reaches, as the other forms are.
    if (content.size() > 64) {
        const veil::fuzz::EdgesOnly edgesOnly;
        PasswordProtectHtmlFile(input, output, password, 64);
        Expect(Get(output) == page, "the password page depends on the pieces its file is read in");
    }
}

std::string BrowserLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t cr = std::min(text.find('\r', i), text.size());
        out.append(text.substr(i, cr - i));
        if (cr == text.size()) break;
        out += '\n';
        i = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
    }
    return out;
}

void FuzzClipboard(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string script = EncodeAsUnescapeScript(text);
    Expect(script.rfind(kUnescapeScriptOpen, 0) == 0, "the clipboard script does not open");
    const auto back = veil::fuzz::UnescapePage(script);
    Expect(back.has_value() && *back == text, "the clipboard script does not rebuild its text");
    if (text.find("&#") == std::string_view::npos) {
        // Line ends compared as the browser reads them: CR LF and a lone CR are one LF.
        Expect(BrowserLineEnds(veil::fuzz::DecodeCharRefs(EncodeAsCharRefs(text))) == BrowserLineEnds(text),
               "the references do not decode to the text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    SetClock([] { return std::int64_t{1700000000}; });
    switch (data[0] >> 6) {
        case 0:
        case 1:
            FuzzProtect(data, size);
            break;
        case 2:
            FuzzPassword(data, size);
            break;
        default:
            FuzzClipboard(data, size);
            break;
    }
    return 0;
}
