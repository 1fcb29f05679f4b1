// The transformer on a user's machine: two protections in one folder at once, inputs that are not
// files, targets the user may not write, and runs killed half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/io.h"
#include "engine/password.h"
#include "engine/protect.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

namespace fs = std::filesystem;

ProtectionOptions Options(CryptType type) {
    ProtectionOptions options;
    options.crType = type;
    options.tagPairs = DefaultTagPairTable();
    options.copyText = "(c)";
    return options;
}

// A page of about `kib` KiB whose lines differ by `tag`, so that two pages never agree.
std::string Page(const std::string& tag, int kib) {
    std::string page = "<html><head><title>" + tag + "</title></head><body>\r\n";
    for (int i = 0; page.size() < static_cast<std::size_t>(kib) * 1024; ++i) {
        page += "<p>" + tag + " line " + std::to_string(i) + " <a href='mailto:" + tag +
                "@example.org'>write</a> <a href=/" + tag + ".htm>next</a></p>\r\n";
    }
    return page + "</body></html>\r\n";
}

class ProtectFaultTest : public testing::FolderTest {
  protected:
    void TearDown() override {
        UseNamedFilesOnly(false);
        FolderTest::TearDown();
    }
    static std::string Message(const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& e) {
            return e.what();
        }
        return "no error";
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// Each of two processes protects its own page again and again, into another file and in place,
// in one folder at the same time: every page comes out as it does alone.
TEST_F(ProtectFaultTest, TwoProtectionsInOneFolderAtOnce) {
    struct Run {
        std::string name;
        std::string page;
        CryptType type;
        std::string expected;
    };
    std::vector<Run> runs = {{"a", Page("alpha", 256), CryptType::ctWholePage, {}},
                             {"b", Page("beta", 256), CryptType::ctAllLinks, {}}};
    for (Run& run : runs) {
        Put(Path(run.name + ".htm"), run.page);
        ProtectHtmlFile(Path(run.name + ".htm"), Path(run.name + "-out.htm"), Options(run.type));
        run.expected = Get(Path(run.name + "-out.htm"));
        ASSERT_NE(run.expected, run.page);
    }
    for (const bool named : {false, true}) {
        std::vector<pid_t> children;
        for (const Run& run : runs) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                UseNamedFilesOnly(named);
                int code = 0;
                const std::string in = Path(run.name + ".htm");
                const std::string out = Path(run.name + "-out.htm");
                const std::string copy = Path(run.name + "-copy.htm");
                for (int i = 0; i < 25 && code == 0; ++i) {
                    try {
                        ProtectHtmlFile(in, out, Options(run.type), 4096);
                        Put(copy, run.page);
                        ProtectHtmlFile(copy, copy, Options(run.type), 4096);
                    } catch (...) {
                        code = 2;
                    }
                    if (code == 0 && (Get(out) != run.expected || Get(copy) != run.expected ||
                                      Get(in) != run.page)) {
                        code = 1;
                    }
                }
                ::_exit(code);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << (named ? "named files: " : "") << "status " << status;
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"a-copy.htm", "a-out.htm", "a.htm",
                                                     "b-copy.htm", "b-out.htm", "b.htm"}));
    }
}

// A pipe or a device is not a page: refused at once, never waited on or read without end.
TEST_F(ProtectFaultTest, InputThatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(Path("pipe.htm").c_str(), 0600), 0);
    Put(Path("page.htm"), Page("p", 1));
    for (const std::string& input : {Path("pipe.htm"), std::string("/dev/zero")}) {
        const std::string expected = "Unable to open " + input + ": it is not a regular file";
        const int code = testing::RunInChild([&] {
            const std::string page = Message(
                [&] { ProtectHtmlFile(input, Path("out.htm"), Options(CryptType::ctWholePage)); });
            const std::string password =
                Message([&] { PasswordProtectHtmlFile(input, Path("out.htm"), "secret"); });
            return (page == expected ? 0 : 1) | (password == expected ? 0 : 2);
        });
        EXPECT_EQ(code, 0) << input;
    }
    // Nor is a pipe a target: the page is not written into it, nor the pipe replaced.
    EXPECT_EQ(Message([&] {
                  ProtectHtmlFile(Path("page.htm"), Path("pipe.htm"),
                                  Options(CryptType::ctWholePage));
              }),
              "Unable to create " + Path("pipe.htm") + ": it is not a regular file");
    struct stat st {};
    ASSERT_EQ(::stat(Path("pipe.htm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(), (std::vector<std::string>{"page.htm", "pipe.htm"}));
}

// A page the user may not write stays as it is, in place or as another page's target, even in a
// folder where it could be replaced.
TEST_F(ProtectFaultTest, ReadOnlyPageInAWritableFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    const std::string page = Page("ro", 2);
    Put(Path("page.htm"), page);
    Put(Path("out.htm"), "old page");
    Put(Path("src.htm"), page);
    ::chmod(Path("page.htm").c_str(), 0444);
    ::chmod(Path("out.htm").c_str(), 0444);
    const struct {
        std::string in, out;
    } cases[] = {{Path("page.htm"), Path("page.htm")}, {Path("src.htm"), Path("out.htm")}};
    for (const auto& c : cases) {
        const std::string refused = "Unable to write to " + c.out + ": Permission denied";
        EXPECT_EQ(Message([&] { ProtectHtmlFile(c.in, c.out, Options(CryptType::ctWholePage)); }),
                  refused);
        EXPECT_EQ(Message([&] { PasswordProtectHtmlFile(c.in, c.out, "secret"); }), refused);
    }
    EXPECT_EQ(Get(Path("page.htm")), page);
    EXPECT_EQ(Get(Path("out.htm")), "old page");
    EXPECT_EQ(Mode(Path("page.htm")), 0444u);
    EXPECT_EQ(Mode(Path("out.htm")), 0444u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"out.htm", "page.htm", "src.htm"}));
}

// A page replaced by its protected form keeps its owner, where the user may give it (here root,
// protecting a page of another user in place).
TEST_F(ProtectFaultTest, ReplacedPageKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    Put(Path("page.htm"), Page("owned", 1));
    ASSERT_EQ(::chown(Path("page.htm").c_str(), 65534, 65534), 0);
    ::chmod(Path("page.htm").c_str(), 0640);
    ProtectHtmlFile(Path("page.htm"), Path("page.htm"), Options(CryptType::ctWholePage));
    struct stat st {};
    ASSERT_EQ(::stat(Path("page.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(Get(Path("page.htm")), Page("owned", 1));
}

// A run killed while it writes the page (here by the file-size limit, half-way through pass 2)
// leaves the target as it was and nothing beside it; where every new file needs a name, the next
// run removes what the killed one left.
TEST_F(ProtectFaultTest, KilledRunLeavesNothingBehind) {
    const std::string page = Page("killed", 512);
    for (const bool named : {false, true}) {
        const std::string folder = Path(named ? "named" : "unnamed");
        fs::create_directory(folder);
        const std::string in = folder + "/page.htm";
        const std::string out = folder + "/out.htm";
        Put(in, page);
        Put(out, "old page");
        for (const std::string& target : {out, in}) {
            const int code = testing::RunInChild([&] {
                UseNamedFilesOnly(named);
                // Well below the output of pass 2.
                const rlim_t limit = page.size() * 3 / 2;
                const rlimit size{limit, limit};
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::setrlimit(RLIMIT_FSIZE, &size);
                ProtectHtmlFile(in, target, Options(CryptType::ctWholePage), 4096);
                return 0;
            });
            EXPECT_EQ(code, 128 + SIGXFSZ) << target;
            EXPECT_EQ(Get(in), page);
            EXPECT_EQ(Get(out), "old page");
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
        // With names, a killed run leaves its new file, until a later run sweeps the folder (the
        // second killed run already took the first one's).
        EXPECT_EQ(left.size(), named ? 3u : 2u) << folder;

        UseNamedFilesOnly(named);
        ProtectHtmlFile(in, out, Options(CryptType::ctWholePage), 4096);
        UseNamedFilesOnly(false);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"out.htm", "page.htm"})) << folder;
        EXPECT_NE(Get(out), "old page");
    }
}

// Where every new file needs a name, a name that a run in progress holds is never taken for a
// leftover; one that no run holds is.
TEST_F(ProtectFaultTest, HiddenFileOfARunInProgressStays) {
    UseNamedFilesOnly(true);
    Put(Path(".~veil-Held01"), "a run in progress");
    Put(Path(".~veil-Dead01"), "left by a killed run");
    Put(Path(".~veil-TooLong1"), "not of the pattern");
    const int held = ::open(Path(".~veil-Held01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Put(Path("page.htm"), Page("p", 1));
    ProtectHtmlFile(Path("page.htm"), Path("out.htm"), Options(CryptType::ctEmailLinks));
    ::close(held);
    EXPECT_EQ(Names(), (std::vector<std::string>{".~veil-Held01", ".~veil-TooLong1", "out.htm",
                                                 "page.htm"}));
}

}  // namespace
}  // namespace veil::engine
