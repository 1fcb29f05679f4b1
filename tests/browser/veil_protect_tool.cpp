// veil_protect_tool: the engine on the command line, for the real-browser checks.
//
//   veil_protect_tool protect [options] INPUT OUTPUT
//   veil_protect_tool password [--clock S] INPUT OUTPUT PASSWORD
//   veil_protect_tool script INPUT OUTPUT      (the clipboard's unescape-script encoding)
//   veil_protect_tool charrefs INPUT OUTPUT    (the clipboard's character-reference encoding)
//
// Options of "protect" (each as the main window's option of the same meaning):
//   --type email|links|page|N   protection type (N: any integer, as stored in a project file)
//   --crhead --skip128 --sign --nocache --expires --norobots --revisit --killframes
//   --imagetoolbar --noselect --noprint
//   --copyright T --rmouse T --offline URL --emptylines T --status T --status-width N
//   --status-speed N
//   --skip OPEN CLOSE           a tag pair to skip, after the two fixed rows (at most 18)
//   --clock S                   seeds the generator with S instead of the time (same output twice)
//
// An engine error is printed as "veil_protect_tool: <message>" and ends with status 1; a wrong
// command line ends with status 2.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/protect.h"
#include "engine/random.h"

#if __has_include("engine/password.h")
#include "engine/password.h"
// Defined only when the engine has the header, so the tool still builds without it; Password then
// ends in a UsageError, which main turns into status 2.
#define VEIL_TOOL_HAS_PASSWORD 1
#endif
#if __has_include("engine/escape.h")
#include "engine/escape.h"
// Same arrangement for the clipboard encoders, tested in Clipboard.
#define VEIL_TOOL_HAS_ESCAPE 1
#endif

namespace {

using namespace veil::engine;

// A separate type for command-line mistakes, so that main can tell them (status 2) from engine and
// file errors (status 1).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A cursor over the command line that moves forward only. main takes the command word from it and
// hands the same object on, so each command starts at its own first argument.
class Args {
public:
    // Starts at argv + 1, which leaves out the program name.
    Args(int argc, char** argv) : items_(argv + 1, argv + argc) {}
    bool Empty() const { return pos_ >= items_.size(); }
    const std::string& Peek() const { return items_[pos_]; }
    // Returns the next argument and moves past it. The word in what only completes the message
    // when nothing is left, as in "missing OUTPUT".
    std::string Next(const std::string& what) {
        if (Empty()) {
            throw UsageError("missing " + what);
        }
        return items_[pos_++];
    }

private:
    std::vector<std::string> items_;
    std::size_t pos_ = 0;
};

// Accepts a decimal number that fills the whole text and fits in 32 bits: "12" gives 12, while
// "12x", "" and "3000000000" throw UsageError.
std::int32_t ToInt(const std::string& text, const std::string& what) {
    // strtoll reports overflow only through errno and does not reset it, so an older error would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The test for empty text is needed because strtoll leaves end at the terminating zero there,
    // which looks like a complete parse.
    if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        throw UsageError(what + " is not a whole number: " + text);
    }
    return static_cast<std::int32_t>(value);
}

// Any text other than the three names must be an integer and is cast without a check against the
// enumerators, so "7" reaches the engine as type 7.
CryptType ToType(const std::string& text) {
    if (text == "email") return CryptType::ctEmailLinks;
    if (text == "links") return CryptType::ctAllLinks;
    if (text == "page") return CryptType::ctWholePage;
    return static_cast<CryptType>(ToInt(text, "--type"));
}

// Replaces the engine's clock with one that returns the same second on every call. The value goes
// through ToInt, so it is limited to 32 bits. Callers parse all their arguments before they start
// the engine, so --clock works at any position.
void FixClock(const std::string& text) {
    const std::int64_t seconds = ToInt(text, "--clock");
    SetClock([seconds] { return seconds; });
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw EngineError("Unable to open " + path + ": " + std::strerror(errno));
    }
    // The bytes are taken unchanged, zero bytes and line ends included, as the stream is binary.
    // An empty file gives an empty string, not an error.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw EngineError("Unable to read " + path);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw EngineError("Unable to create " + path + ": " + std::strerror(errno));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the test below; the destructor would drop that error.
    out.close();
    if (!out) {
        throw EngineError("Unable to write to " + path);
    }
}

int Protect(Args& args) {
    ProtectionOptions o;
    o.tagPairs = DefaultTagPairTable();
    // Rows 0 and 1 hold the fixed pairs from DefaultTagPairTable; the first --skip fills row 2.
    std::size_t row = 2;
    std::vector<std::string> paths;
    while (!args.Empty()) {
        const std::string a = args.Next("option");
        // True when the argument does not begin with "--". Paths and options may be mixed, but a
        // path that begins with "--" is taken for an option.
        if (a.rfind("--", 0) != 0) {
            paths.push_back(a);
        } else if (a == "--type") {
            o.crType = ToType(args.Next("protection type"));
        } else if (a == "--crhead") {
            o.crHead = true;
        } else if (a == "--skip128") {
            o.skip128 = true;
        } else if (a == "--sign") {
            o.sign = true;
        } else if (a == "--nocache") {
            o.disCache = true;
        } else if (a == "--expires") {
            o.expired = true;
        } else if (a == "--norobots") {
            o.disRobots = true;
        } else if (a == "--revisit") {
            o.revisit = true;
        } else if (a == "--killframes") {
            o.killFrames = true;
        } else if (a == "--imagetoolbar") {
            o.ie6ImageToolbar = true;
        } else if (a == "--noselect") {
            o.disSelect = true;
        } else if (a == "--noprint") {
            o.disPrint = true;
        } else if (a == "--copyright") {
            o.copyText = args.Next("copyright text");
        } else if (a == "--rmouse") {
            o.rMouseText = args.Next("right-button text");
        } else if (a == "--offline") {
            o.disOffUrl = args.Next("off-line address");
        } else if (a == "--emptylines") {
            o.emptyLinesText = args.Next("empty-lines text");
        } else if (a == "--status") {
            o.stBarText = args.Next("status-bar text");
        } else if (a == "--status-width") {
            o.stBarWidth = ToInt(args.Next("status-bar width"), a);
        } else if (a == "--status-speed") {
            o.stBarSpeed = ToInt(args.Next("status-bar speed"), a);
        } else if (a == "--skip") {
            // Tested before the row is written, so row stays a valid index into tagPairs.
            if (row >= kTagPairRows) {
                throw UsageError("at most 18 tag pairs to skip");
            }
            // Two separate statements keep the tags in command-line order; as arguments of one
            // call they could be read in either order.
            const std::string open = args.Next("start tag");
            const std::string close = args.Next("end tag");
            o.tagPairs[row++].Set(open, close);
        } else if (a == "--clock") {
            FixClock(args.Next("clock"));
        } else {
            throw UsageError("unknown option " + a);
        }
    }
    if (paths.size() != 2) {
        throw UsageError("protect needs INPUT and OUTPUT");
    }
    // Reached only after the whole command line was accepted, so a usage error leaves OUTPUT
    // untouched.
    ProtectHtmlFile(paths[0], paths[1], o);
    return 0;
}

// Only "--clock" is an option here; anything else, even with leading dashes, counts as one of the
// three positional arguments.
int Password(Args& args) {
    std::vector<std::string> rest;
    while (!args.Empty()) {
        const std::string a = args.Next("argument");
        if (a == "--clock") {
            FixClock(args.Next("clock"));
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 3) {
        throw UsageError("password needs INPUT, OUTPUT and PASSWORD");
    }
#ifdef VEIL_TOOL_HAS_PASSWORD
    PasswordProtectHtmlFile(rest[0], rest[1], rest[2]);
    return 0;
#else
    throw UsageError("this engine has no password pages yet");
#endif
}

// main passes only "script" or "charrefs", so the choice below treats everything but "script" as
// character references.
int Clipboard(const std::string& encoding, Args& args) {
    const std::string in = args.Next("INPUT");
    const std::string out = args.Next("OUTPUT");
    if (!args.Empty()) {
        throw UsageError("too many arguments");
    }
    const std::string text = ReadFile(in);
#ifdef VEIL_TOOL_HAS_ESCAPE
    // The text is read and encoded before WriteFile truncates OUTPUT, so INPUT and OUTPUT may name
    // the same file.
    WriteFile(out, encoding == "script" ? EncodeAsUnescapeScript(text) : EncodeAsCharRefs(text));
    return 0;
#else
    (void)encoding;
    (void)out;
    throw UsageError("this engine has no clipboard encoders yet");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Args args(argc, argv);
    try {
        const std::string command = args.Next("command (protect, password, script, charrefs)");
        if (command == "protect") return Protect(args);
        if (command == "password") return Password(args);
        if (command == "script" || command == "charrefs") return Clipboard(command, args);
        throw UsageError("unknown command " + command);
    } catch (const UsageError& e) {
        std::cerr << "veil_protect_tool: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "veil_protect_tool: " << e.what() << "\n";
        return 1;
    }
}
