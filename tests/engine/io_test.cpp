#include "engine/io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/error.h"

namespace veil::engine {
namespace {

namespace fs = std::filesystem;

class IoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("veil-io-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        InjectWriteFailureAfter(std::nullopt);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(IoTest, ReaderGivesEveryByteWhateverTheBufferSize) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
    Put(Path("a"), bytes);
    for (std::size_t size : {1u, 7u, 64u, 65536u}) {
        ByteReader in(Path("a"), size);
        std::string got;
        for (int c; (c = in.Get()) >= 0;) got.push_back(static_cast<char>(c));
        EXPECT_EQ(got, bytes) << size;
        EXPECT_TRUE(in.Exhausted());
    }
}

TEST_F(IoTest, ReplacingFileLeavesTargetWholeUntilCommit) {
    Put(Path("t"), "old");
    ::chmod(Path("t").c_str(), 0640);
    {
        ReplacingFile out(Path("t"), 3);
        out.Out().Write("new content");
        EXPECT_EQ(ReadWholeFile(Path("t")), "old");
        out.Commit();
    }
    EXPECT_EQ(ReadWholeFile(Path("t")), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(Path("t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IoTest, FailedWriteRaisesAndKeepsTheOldFile) {
    Put(Path("t"), "old");
    InjectWriteFailureAfter(5);
    try {
        ReplacingFile out(Path("t"), 4);
        out.Out().Write("0123456789");
        out.Commit();
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find(Path("t")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos);
    }
    EXPECT_EQ(ReadWholeFile(Path("t")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IoTest, ErrorsNameTheFile) {
    EXPECT_THROW(ByteReader(Path("missing")), EngineError);
    EXPECT_THROW(ReplacingFile(Path("no/such/folder/x")), EngineError);
}

// A name with a line break or an escape sequence cannot start a new line of the message or send
// the terminal a command; every other character stays as it is.
TEST_F(IoTest, MessagesShowControlCharactersOfNames) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"plain page.htm", "plain page.htm"},
        {"two\nlines\r.htm", "two\\nlines\\r.htm"},
        {"tab\there", "tab\\there"},
        {"\x1b[2Jclear", "\\x1b[2Jclear"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
        {"caf\xc3\xa9 \xc2\xa0\xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleName(c.name), c.shown);
    }
    try {
        ByteReader in(Path("a\nb\x1b[2J.htm"));
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open " + Path("a\\nb\\x1b[2J.htm") + ": No such file or directory");
    }
}

}  // namespace
}  // namespace veil::engine
