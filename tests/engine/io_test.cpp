#include "engine/io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Whatever the mix of pieces, the file gets every byte in order, and until the last Flush only
// whole blocks of the buffer size at offsets that are multiples of it: a piece longer
// than the buffer, a Space beyond its spare room, a Flush in the middle, then blocks again.
TEST_F(IoTest, WriterWritesEveryByteInWholeBlocks) {
    struct Case {
        std::size_t bufferSize;
        std::vector<std::size_t> pieces;  // 0: a Flush
    };
    const Case cases[] = {
        {1, {1, 2, 3, 5}},
        {7, {1, 13, 14, 15, 2, 40, 3}},
        {64, {100, 1, 127, 128, 129, 20, 200, 0, 5, 300, 31, 33}},
        {4096, {8191, 8192, 8193, 2047, 2048, 2049, 1, 30000, 0, 9000, 9000}},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        const std::string path = Path("w" + std::to_string(c.bufferSize));
        std::string expected;
        {
            ByteWriter out(path, c.bufferSize);
            const std::size_t block = c.bufferSize;
            std::uint64_t flushedTo = 0;  // a Flush may end between two blocks
            for (std::size_t i = 0; i < c.pieces.size(); ++i) {
                const std::size_t n = c.pieces[i];
                if (n == 0) {
                    out.Flush();
                    flushedTo = expected.size();
                    continue;
                }
                std::string piece;
                for (std::size_t k = 0; k < n; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    piece.push_back(static_cast<char>(seed >> 24));
                }
                switch (i % 3) {
                    case 0:
                        out.Write(piece);
                        break;
                    case 1:
                        for (const char b : piece) out.Put(static_cast<unsigned char>(b));
                        break;
                    default:
                        // More room than is used, as the escaping asks for, and at times more
                        // than the buffer's spare room.
                        std::memcpy(out.Space(2 * n), piece.data(), n);
                        out.Commit(n);
                        break;
                }
                expected += piece;
                struct stat st {};
                ASSERT_EQ(::fstat(out.Descriptor(), &st), 0);
                const auto size = static_cast<std::uint64_t>(st.st_size);
                EXPECT_LE(size, expected.size()) << c.bufferSize << " piece " << i;
                if (size > flushedTo) {
                    EXPECT_EQ(size % block, 0u) << c.bufferSize << " piece " << i << " size " << size;
                }
            }
            out.Close();
        }
        EXPECT_EQ(ReadWholeFile(path), expected) << c.bufferSize;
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

// A page written anew gets what any new file gets (the umask applies); a page replaced keeps its
// own permission bits; a page that comes into being while the new one is written is replaced.
// With unnamed files and without.
TEST_F(IoTest, NewAndReplacedPagesGetTheirPermissions) {
    const mode_t oldMask = ::umask(027);
    for (const bool named : {false, true}) {
        UseNamedFilesOnly(named);
        const std::string tag = named ? "named-" : "";
        {
            ReplacingFile out(Path(tag + "new"));
            out.Out().Write("new page");
            out.Commit();
        }
        Put(Path(tag + "old"), "old page");
        ::chmod(Path(tag + "old").c_str(), 0604);
        {
            ReplacingFile out(Path(tag + "old"));
            out.Out().Write("replaced");
            out.Commit();
        }
        {
            ReplacingFile out(Path(tag + "late"));
            out.Out().Write("mine");
            Put(Path(tag + "late"), "came meanwhile");
            out.Commit();
        }
        const auto mode = [&](const std::string& name) {
            struct stat st {};
            return ::stat(Path(tag + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
        };
        EXPECT_EQ(ReadWholeFile(Path(tag + "new")), "new page");
        EXPECT_EQ(mode("new"), 0640u) << tag;
        EXPECT_EQ(ReadWholeFile(Path(tag + "old")), "replaced");
        EXPECT_EQ(mode("old"), 0604u) << tag;
        EXPECT_EQ(ReadWholeFile(Path(tag + "late")), "mine");
    }
    UseNamedFilesOnly(false);
    ::umask(oldMask);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
}

// Held bytes read back as they went in, wherever they are cut, taken out or added again; a file
// is made only once more than the memory bound is held at once.
TEST_F(IoTest, HeldBytesReadBackInOrder) {
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{4096}}) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            std::srand(seed);
            const std::uint64_t filesBefore = UnnamedFilesMade();
            HeldBytes held(limit, dir_.string() + "/", "held");
            std::string model;
            std::size_t most = 0;
            char next = 0;
            for (int step = 0; step < 60; ++step) {
                const int what = std::rand() % 4;
                if (what <= 1) {
                    std::string piece(static_cast<std::size_t>(std::rand() % 40), '\0');
                    for (char& c : piece)
                        c = next++;
                    held.Append(piece.data(), piece.size());
                    model += piece;
                    most = std::max(most, model.size());
                } else if (what == 2 && !model.empty()) {
                    const std::size_t at = static_cast<std::size_t>(std::rand()) % model.size();
                    std::string got(50, '?');
                    got.resize(held.CopyOut(at, got.data(), got.size()));
                    ASSERT_EQ(got, model.substr(at, 50)) << limit << " " << seed << " " << step;
                } else {
                    const std::size_t n = model.empty() ? 0 : std::rand() % (model.size() + 1);
                    held.Drop(n);
                    model.erase(0, n);
                }
                ASSERT_EQ(held.Size(), model.size());
            }
            std::string all;
            held.ForEachPiece([&all](std::string_view piece) { all += piece; });
            EXPECT_EQ(all, model);
            EXPECT_EQ(UnnamedFilesMade() - filesBefore, most > limit ? 1u : 0u)
                << limit << " " << seed;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

// A reader of a source gives every byte the source makes, in pieces of any size, whatever the
// buffer size; what it looks at ahead does not move it, also past the memory bound.
TEST_F(IoTest, ReaderOfASourceLooksAheadWithoutMoving) {
    class Counting final : public ByteSource {
    public:
        explicit Counting(std::uint64_t total) : total_(total) {}
        std::size_t Pull(char* dst, std::size_t n) override {
            n = static_cast<std::size_t>(
                std::min<std::uint64_t>({n, total_ - made_, 1 + made_ % 13}));
            for (std::size_t i = 0; i < n; ++i)
                dst[i] = Byte(made_++);
            return n;
        }
        static char Byte(std::uint64_t at) { return static_cast<char>(at * 31 + at / 251); }

    private:
        std::uint64_t total_;
        std::uint64_t made_ = 0;
    };
    const std::uint64_t total = 2 * kLookAheadMemoryLimit;
    for (const std::size_t size : {std::size_t{7}, kDefaultBufferSize}) {
        Counting source(total);
        const std::uint64_t filesBefore = UnnamedFilesMade();
        ByteReader in(source, "the source", size, dir_.string() + "/");
        std::uint64_t at = 0;
        bool same = true;
        for (std::uint64_t round = 0; at < total; ++round) {
            // Look far ahead once, else from among the buffered bytes or a little past them,
            // then read on.
            const std::uint64_t from = in.Offset() + (round % 7) * 3;
            const std::size_t want = round == 3 ? kLookAheadMemoryLimit + 100 : 40;
            std::string ahead(want, '\0');
            ahead.resize(in.PeekAt(from, ahead.data(), want));
            EXPECT_EQ(ahead.size(), std::min<std::uint64_t>(want, total - std::min(from, total)));
            for (std::size_t i = 0; i < ahead.size(); ++i) {
                same &= ahead[i] == Counting::Byte(from + i);
            }
            for (int i = 0; i < 3000; ++i) {
                const int c = in.Get();
                if (c < 0)
                    break;
                same &= static_cast<char>(c) == Counting::Byte(at++);
            }
        }
        EXPECT_TRUE(same) << size;
        EXPECT_EQ(in.Get(), -1);
        EXPECT_TRUE(in.Exhausted());
        EXPECT_EQ(at, total);
        EXPECT_EQ(UnnamedFilesMade() - filesBefore, 1u) << size;
    }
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
