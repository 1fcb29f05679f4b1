/*
 * Checks searching a folder by name mask and attributes, and walking a tree without going round in
 * circles. FindFiles looks at each entry, compares its name with the mask, works out its
 * attributes and keeps it if the caller asked for that kind. WalkGuard remembers the folders it
 * has let in, so a recursive walk built on FindFiles ends even when links lead back up the tree.
 * The tests use real files, links, a pipe and a socket in a temporary folder.
 */
#include "platform/file_search.h"

#include <filesystem>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "temp_folder.h"

namespace veil::platform {
namespace {

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

class Masks : public testing::TestWithParam<MaskCase> {};

// Case is ignored, and "*.*" fits names without a dot as well. A three-letter extension in the
// mask also fits longer ones that begin with it, so "*.htm" finds a.html and a.htmx, whereas
// "*.html" does not find a.htmlx. A star may stand for nothing, as in "p*e*.htm" against pe.htm,
// but a question mark needs exactly one character.
TEST_P(Masks, Match) {
    EXPECT_EQ(MatchesMask(GetParam().name, GetParam().mask), GetParam().matches)
        << GetParam().name << " against " << GetParam().mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Masks,
    testing::Values(MaskCase{"a.htm", "*.htm", true}, MaskCase{"A.HTML", "*.htm", true},
                    MaskCase{"index.Htm", "*.HTM", true}, MaskCase{"a.htmx", "*.htm", true},
                    MaskCase{"a.ht", "*.htm", false}, MaskCase{"a.txt", "*.htm", false},
                    MaskCase{"a.htm.bak", "*.htm", false}, MaskCase{"htm", "*.htm", false},
                    MaskCase{"a.html", "*.html", true}, MaskCase{"a.htmlx", "*.html", false},
                    MaskCase{"a.htm", "?.htm", true}, MaskCase{"ab.htm", "?.htm", false},
                    MaskCase{".htm", "?.htm", false}, MaskCase{"ab.htm", "a?.htm", true},
                    MaskCase{"anything", "*", true}, MaskCase{"noext", "*.*", true},
                    MaskCase{"a.b.c", "*.*", true}, MaskCase{"Deutsch.lng", "*.lng", true},
                    MaskCase{"Deutsch.LNG", "*.lng", true}, MaskCase{"page.htm", "page.htm", true},
                    MaskCase{"page.htm", "p*e.h?m", true}, MaskCase{"pe.htm", "p*e*.htm", true},
                    MaskCase{"page.htm", "x*", false}, MaskCase{"", "*", true},
                    MaskCase{"", "?", false}, MaskCase{"a.html", "a.htm", true},
                    MaskCase{"\xC4.htm", "\xC4.htm", true}));

class FileSearch : public testing::Test {
  protected:
    // Besides plain files this makes entries that fit "*.htm" without being plain files: a folder,
    // a link to nothing and a pipe. They show that the kind of an entry matters as well as its
    // name.
    void SetUp() override {
        WriteBytes(root / "a.htm", "a");
        WriteBytes(root / "B.HTML", "b");
        WriteBytes(root / "c.txt", "c");
        WriteBytes(root / ".hidden.htm", "h");
        std::filesystem::create_directory(root / "sub.htm");
        std::filesystem::create_directory(root / ".git");
        ASSERT_EQ(symlink((root / "nowhere").c_str(), (root / "broken.htm").c_str()), 0);
        ASSERT_EQ(mkfifo((root / "pipe.htm").c_str(), 0600), 0);
    }

    // Keeps the order of the search, so comparing the lists also checks the sorting. It goes by
    // byte value: "." comes before capitals and capitals before small letters, which puts B.HTML
    // ahead of a.htm.
    static std::vector<std::string> Names(const std::vector<SearchRec>& found) {
        std::vector<std::string> names;
        for (const SearchRec& r : found)
            names.push_back(r.name);
        return names;
    }

    // Gives -1 for a name that was not found, which no found entry in these tests has as its
    // attributes.
    static int AttrOf(const std::vector<SearchRec>& found, const std::string& name) {
        for (const SearchRec& r : found) {
            if (r.name == name)
                return r.attr;
        }
        return -1;
    }

    TempFolder root;
};

TEST_F(FileSearch, PlainFilesAlwaysOtherKindsOnlyWhenAsked) {
    EXPECT_EQ(Names(FindFiles(root.path(), "*.htm", faArchive)),
              (std::vector<std::string>{"B.HTML", "a.htm"}));
    // The wider mask lets in the hidden file, but the folder sub.htm still stays out although its
    // name fits.
    EXPECT_EQ(Names(FindFiles(root.path(), "*.htm", 0x27)),
              (std::vector<std::string>{".hidden.htm", "B.HTML", "a.htm"}));
    // Even faAnyFile leaves out the broken link and the pipe. They appear only when faOther is
    // asked for as well, as the last search here does.
    const auto all = FindFiles(root.path(), "*.*", faAnyFile);
    EXPECT_EQ(Names(all), (std::vector<std::string>{".git", ".hidden.htm", "B.HTML", "a.htm",
                                                    "c.txt", "sub.htm"}));
    EXPECT_EQ(AttrOf(all, "a.htm"), faArchive);
    EXPECT_EQ(AttrOf(all, ".hidden.htm"), faArchive | faHidden);
    EXPECT_EQ(AttrOf(all, "sub.htm"), faDirectory);
    EXPECT_EQ(AttrOf(all, ".git"), faDirectory | faHidden);
    const auto others = FindFiles(root.path(), "*.htm", faAnyFile | faOther);
    EXPECT_EQ(AttrOf(others, "broken.htm") & faOther, faOther);
    EXPECT_EQ(AttrOf(others, "pipe.htm") & faOther, faOther);
}

// A link takes the attributes of what it points to: one to a file looks like a plain file, one to
// a folder like a folder. A walk will therefore enter linked folders, which is why it needs a
// guard.
TEST_F(FileSearch, LinksAreFollowed) {
    ASSERT_EQ(symlink((root / "a.htm").c_str(), (root / "l.htm").c_str()), 0);
    ASSERT_EQ(symlink((root / "sub.htm").c_str(), (root / "ld.htm").c_str()), 0);
    const auto found = FindFiles(root.path(), "l*.htm", faAnyFile);
    EXPECT_EQ(AttrOf(found, "l.htm"), faArchive);
    EXPECT_EQ(AttrOf(found, "ld.htm"), faDirectory);
}

TEST_F(FileSearch, SocketIsAnotherKind) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = root / "s.htm";
    // The address holds the path in an array of fixed size. The strict comparison leaves room for
    // the closing zero, which is already there because the structure was zeroed.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(AttrOf(FindFiles(root.path(), "s.htm", faAnyFile), "s.htm"), -1);
    EXPECT_EQ(AttrOf(FindFiles(root.path(), "s.htm", faAnyFile | faOther), "s.htm"), faOther);
    close(fd);
}

TEST_F(FileSearch, ReadOnlyFileWhenTheUserMayNotWriteIt) {
    // The superuser may write a file whatever its mode says, so the read-only attribute could not
    // be seen there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    ASSERT_EQ(chmod((root / "c.txt").c_str(), 0444), 0);
    EXPECT_EQ(AttrOf(FindFiles(root.path(), "c.txt", 0x27), "c.txt"), faArchive | faReadOnly);
}

TEST_F(FileSearch, ALongSearchLetsItsCallerInNowAndThenAndFindsTheSame) {
    for (int i = 0; i < 600; ++i)
        WriteBytes(root / ("many-" + std::to_string(i) + ".htm"), "");
    int calls = 0;
    // The callback runs during the search, so that a caller can stay responsive. The folder holds
    // 608 entries, and at most four calls are allowed for all of them.
    const auto found = FindFiles(root.path(), "*.htm", 0x27, [&] { ++calls; });
    // Every few hundred entries looked at, not at each one.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 4);
    EXPECT_EQ(Names(found), Names(FindFiles(root.path(), "*.htm", 0x27)));
    // The 600 new files plus a.htm, B.HTML and .hidden.htm. The folder, the broken link and the
    // pipe fit the mask but are not counted.
    EXPECT_EQ(found.size(), 603u);
}

TEST_F(FileSearch, MissingFolderGivesNothing) {
    EXPECT_TRUE(FindFiles(root / "none", "*.*", faAnyFile).empty());
}

// The walk of the add-folder command: files, then each subfolder in search order.
std::vector<std::string> Walk(const std::string& top) {
    std::vector<std::string> files;
    // One guard serves the whole recursion. A new one for each level would forget the folders
    // above it and miss a link that leads back to them.
    WalkGuard guard;
    // A named std::function, because the lambda has to call itself. It captures by reference,
    // which is fine as long as the walk ends before this function returns.
    std::function<void(const std::string&, const std::string&)> walk =
        [&](const std::string& folder, const std::string& relative) {
            // Asked before anything is read, so a folder reached a second time adds neither files
            // nor subfolders. A folder that cannot be found is refused too.
            if (!guard.Enter(folder))
                return;
            for (const SearchRec& r : FindFiles(folder, "*.htm", 0x27)) {
                // Keeps an entry only if it has no attribute outside the requested ones.
                if ((r.attr & ~0x27) == 0)
                    files.push_back(relative + r.name);
            }
            // Subfolders need a search of their own with "*.*", since the file mask would miss
            // folders whose names do not end in .htm.
            for (const SearchRec& r : FindFiles(folder, "*.*", faAnyFile)) {
                if ((r.attr & faDirectory) != 0) {
                    // The relative path grows with each level: the call for "b" inside "a" gets
                    // "a/b/", so deep.htm is listed as "a/b/deep.htm".
                    walk(JoinPath(folder, r.name), relative + r.name + "/");
                }
            }
        };
    walk(top, "");
    return files;
}

TEST(WalkGuard, WalkThatMeetsALinkBackIntoItsTreeEnds) {
    TempFolder root;
    std::filesystem::create_directories(root / "a/b");
    WriteBytes(root / "top.htm", "");
    WriteBytes(root / "a/b/deep.htm", "");
    // The first link leads from the depth of the tree back to its top, the second from "a" to
    // itself. Without the guard the walk would enter them again and again and list the same files
    // under ever longer paths.
    ASSERT_EQ(symlink(root.path().c_str(), (root / "a/b/up").c_str()), 0);
    ASSERT_EQ(symlink((root / "a").c_str(), (root / "a/again").c_str()), 0);
    EXPECT_EQ(Walk(root.path()), (std::vector<std::string>{"top.htm", "a/b/deep.htm"}));
}

TEST(WalkGuard, EachFolderOnceByDeviceAndInode) {
    TempFolder root;
    std::filesystem::create_directory(root / "x");
    ASSERT_EQ(symlink((root / "x").c_str(), (root / "y").c_str()), 0);
    WalkGuard guard;
    EXPECT_TRUE(guard.Enter(root / "x"));
    // The link y leads to the folder already entered as x, and "x/" is just another spelling of
    // it. Comparing path texts would let both in.
    EXPECT_FALSE(guard.Enter(root / "y"));
    EXPECT_FALSE(guard.Enter(root / "x/"));
    EXPECT_FALSE(guard.Enter(root / "missing"));
    // A fresh guard lets y in, so a link is not refused for being a link, and guards share no
    // memory of what they have seen.
    EXPECT_TRUE(WalkGuard().Enter(root / "y"));
}

}  // namespace
}  // namespace veil::platform
