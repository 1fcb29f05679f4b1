/*
 * Pins down the path helpers: the program folder and its override, joining and splitting at "/",
 * which output folders are accepted, and what the checks, creation and deletion do on disk. The
 * string cases touch no files, while the disk cases work inside a TempFolder that goes away with
 * the test.
 */
#include "platform/paths.h"

#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace veil::platform {
namespace {

TEST(Paths, ProgramFolderIsTheExecutablesFolderUnlessPointedElsewhere) {
    SetProgramFolder("");
    const std::string real = ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    // On Linux this link leads to the running binary. parent_path drops the final slash, so it is
    // added back before comparing.
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/", real);

    SetProgramFolder("/tmp/prog");
    EXPECT_EQ(ProgramFolder(), "/tmp/prog/");
    // A slash is added only where it is missing: "/tmp/prog" gains one, "/tmp/other/" keeps its
    // single one.
    SetProgramFolder("/tmp/other/");
    EXPECT_EQ(ProgramFolder(), "/tmp/other/");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), real);
}

TEST(Paths, JoinAndSplit) {
    EXPECT_EQ(JoinPath("/site", "a/b.htm"), "/site/a/b.htm");
    EXPECT_EQ(JoinPath("/site/", "b.htm"), "/site/b.htm");
    EXPECT_EQ(JoinPath("/", "b.htm"), "/b.htm");
    EXPECT_EQ(JoinPath("", "b.htm"), "b.htm");
    // The folder part keeps its slash, so both parts put together give the path again:
    // "/site/sub/" and "a.htm".
    EXPECT_EQ(FolderPart("/site/sub/a.htm"), "/site/sub/");
    EXPECT_EQ(FolderPart("/a.htm"), "/");
    EXPECT_EQ(FolderPart("a.htm"), "");
    EXPECT_EQ(FolderPart("/site/sub/"), "/site/sub/");
    EXPECT_EQ(NamePart("/site/sub/a.htm"), "a.htm");
    EXPECT_EQ(NamePart("a.htm"), "a.htm");
    EXPECT_EQ(NamePart("/site/"), "");
}

// Two separate flags, because a path can be refused without being a root: "./out" is relative, so
// both are false, while "//" still counts as a root.
struct FolderCase {
    const char* path;
    bool root;
    bool validOutput;
};

class OutputFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(OutputFolders, RootAndValidity) {
    EXPECT_EQ(IsRootPath(GetParam().path), GetParam().root);
    EXPECT_EQ(IsValidOutputFolder(GetParam().path), GetParam().validOutput);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFolders,
    testing::Values(FolderCase{"/", true, false}, FolderCase{"//", true, false},
                    FolderCase{"", false, false}, FolderCase{"out", false, false},
                    FolderCase{"./out", false, false}, FolderCase{"/out", false, true},
                    FolderCase{"/home/u/site___protected", false, true},
                    FolderCase{"/a b/", false, true}));

TEST(Paths, FileAndFolderChecks) {
    TempFolder folder;
    WriteBytes(folder / "a.htm", "x");
    EXPECT_TRUE(FileExists(folder / "a.htm"));
    EXPECT_FALSE(FileExists(folder.path()));
    EXPECT_FALSE(FileExists(folder / "b.htm"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(folder.path()));
    EXPECT_FALSE(DirectoryExists(folder / "a.htm"));

    EXPECT_TRUE(CreateDir(folder / "out"));
    EXPECT_TRUE(DirectoryExists(folder / "out"));
    EXPECT_FALSE(CreateDir(folder / "out"));  // already there
    EXPECT_FALSE(CreateDir(folder / "x/y"));  // one level only
    // The refused call must not leave the parent "x" behind as a half-finished result.
    EXPECT_FALSE(DirectoryExists(folder / "x"));

    EXPECT_FALSE(DeleteFile(folder / "out"));  // a folder is not a file
    EXPECT_TRUE(DeleteFile(folder / "a.htm"));
    EXPECT_FALSE(FileExists(folder / "a.htm"));
    EXPECT_FALSE(DeleteFile(folder / "a.htm"));
}

TEST(Paths, DeletingALinkLeavesItsTarget) {
    TempFolder folder;
    WriteBytes(folder / "target.htm", "x");
    // Without a real link the deletion below would prove nothing, so a failed symlink ends the
    // test here.
    ASSERT_EQ(symlink((folder / "target.htm").c_str(), (folder / "link.htm").c_str()), 0);
    EXPECT_TRUE(FileExists(folder / "link.htm"));
    EXPECT_TRUE(DeleteFile(folder / "link.htm"));
    EXPECT_TRUE(FileExists(folder / "target.htm"));
}

}  // namespace
}  // namespace veil::platform
