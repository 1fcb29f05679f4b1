#pragma once

// Helpers shared by the transformer's tests: a private folder per test, a model of the escaping
// draws, and a decoder that turns every unescape script of a page back into its text.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/escape.h"
#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/random.h"

namespace veil::engine {
// gtest names a test's instruction set by its name.
inline void PrintTo(InstructionSet set, std::ostream* os) { *os << InstructionSetName(set); }
}  // namespace veil::engine

namespace veil::engine::testing {

namespace fs = std::filesystem;

// The clock every transformer test runs at.
inline constexpr std::int64_t kFixedClock = 1'700'000'000;


class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "veil-xform-" + std::to_string(::getpid()) + "-" +
                           info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetClock([] { return kFixedClock; });
    }
    void TearDown() override {
        InjectWriteFailureAfter(std::nullopt);
        SetClock(nullptr);
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in the test's folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// A FolderTest run once for each instruction set the processor has, that set forced throughout;
// instantiate with ::testing::ValuesIn(AvailableInstructionSets()) and SetName.
class SetTest : public FolderTest, public ::testing::WithParamInterface<InstructionSet> {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        ForceInstructionSet(GetParam());
    }
    void TearDown() override {
        ForceInstructionSet(std::nullopt);
        FolderTest::TearDown();
    }
};

inline std::string SetName(const ::testing::TestParamInfo<InstructionSet>& param) {
    return InstructionSetName(param.param);
}

// Runs fn in a child process and returns its exit code (128 plus the signal when a signal ended it).
// A child that has not ended after `seconds`, which only a hang reaches, is killed and gives -1.
inline int RunInChild(const std::function<int()>& fn, int seconds = 300) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = fn();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    for (int tenths = 0; tenths < seconds * 10; ++tenths) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::usleep(100'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// The escaping rules, written out once more for the tests: a generator seeded like the engine's
// after SeedFromClock at the fixed clock, and the draws taken in the order the rules give.
class EscapeModel {
public:
    explicit EscapeModel(bool skip128, std::int64_t clock = kFixedClock)
        : rng_(static_cast<std::uint64_t>(clock)), skip128_(skip128) {}

    // One byte as WriteEscapedByte writes it.
    std::string Byte(unsigned char b) {
        if (skip128_ && b >= 128)
            return std::string(1, static_cast<char>(b));
        switch (b) {
            case 10:
                return "%0a";
            case 13:
                return "%0d";
            case 62:
                return "%3e";
            case 60:
                return "%3c";
            case 92:
                return "%5c";
            case 37:
                return "%25";
            case 64:
                return "%40";
            case 39:
                return "%27";
            default:
                break;
        }
        if (rng_.Draw100() >= 76) {
            static const char* hex = "0123456789abcdef";
            return std::string{'%', hex[b >> 4], hex[b & 15]};
        }
        return std::string(1, static_cast<char>(b));
    }
    // Bytes of a whole-page script: escaped, no splits.
    std::string Bytes(std::string_view text) {
        std::string out;
        for (char c : text)
            out += Byte(static_cast<unsigned char>(c));
        return out;
    }
    // A complete script as WriteUnescapeScript writes it (no split after a byte of 128 or more).
    std::string Script(std::string_view text) {
        std::string out(kUnescapeScriptOpen);
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            out += Byte(b);
            if (rng_.Draw100() >= 96 && b < 128)
                out += "'+'";
        }
        return out + std::string(kUnescapeScriptClose);
    }
    Random& Generator() { return rng_; }

private:
    Random rng_;
    bool skip128_;
};

// Every %xx turned back into its byte, as the browser's unescape does.
inline std::string Unescape(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The page as the browser shows it after running its document.write(unescape('...')) scripts:
// every script replaced by its text, the '+' joins removed. A script string never holds a plain
// apostrophe (it is always escaped), so "'+'" can only be a join.
inline std::string DecodeScripts(std::string_view page) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = page.find(kUnescapeScriptOpen, pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t body = open + kUnescapeScriptOpen.size();
        const std::size_t close = page.find(kUnescapeScriptClose, body);
        if (close == std::string_view::npos)
            break;
        out.append(page.substr(pos, open - pos));
        std::string joined;
        std::string_view inner = page.substr(body, close - body);
        for (std::size_t i = 0; i < inner.size();) {
            if (inner.substr(i, kUnescapeSplit.size()) == kUnescapeSplit) {
                i += kUnescapeSplit.size();
            } else {
                joined.push_back(inner[i++]);
            }
        }
        out += Unescape(joined);
        pos = close + kUnescapeScriptClose.size();
    }
    out.append(page.substr(pos));
    return out;
}

}  // namespace veil::engine::testing
