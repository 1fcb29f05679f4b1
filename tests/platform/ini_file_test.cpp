#include "platform/ini_file.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "temp_folder.h"

namespace veil::platform {
namespace {

// ---- reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* def;
    std::string expected;
};

class IniReading : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, ReadsTheValue) {
    TempFolder folder;
    WriteBytes(folder / "a.ini", GetParam().file);
    IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, GetParam().def),
              GetParam().expected);
}

const std::string kLong3000 = std::string(2990, 'a') + "0123456789";

INSTANTIATE_TEST_SUITE_P(
    Table, IniReading,
    testing::Values(
        ReadCase{"plain", "[msg]\r\nnoroot=Choose a root\r\n", "msg", "noroot", "d",
                 "Choose a root"},
        ReadCase{"capitals", "[MSG]\r\nNOROOT=Choose\r\n", "msg", "noroot", "d", "Choose"},
        ReadCase{"mixedCaseAsked", "[msg]\r\nnoroot=Choose\r\n", "Msg", "NoRoot", "d", "Choose"},
        ReadCase{"blanksAround", "[msg]\r\n  noroot \t=   two words  \t\r\n", "msg", "noroot", "d",
                 "two words"},
        ReadCase{"blanksInHeader", "[ msg ]\r\nk=v\r\n", "msg", "k", "d", "v"},
        ReadCase{"doubleQuotes", "[s]\r\nk=\" padded \"\r\n", "s", "k", "d", " padded "},
        ReadCase{"singleQuotes", "[s]\r\nk='x'\r\n", "s", "k", "d", "x"},
        ReadCase{"onePairOnly", "[s]\r\nk=\"\"x\"\"\r\n", "s", "k", "d", "\"x\""},
        ReadCase{"unmatchedQuotes", "[s]\r\nk=\"x'\r\n", "s", "k", "d", "\"x'"},
        ReadCase{"loneQuote", "[s]\r\nk=\"\r\n", "s", "k", "d", "\""},
        ReadCase{"quotesInside", "[s]\r\nk=a \"b\" c\r\n", "s", "k", "d", "a \"b\" c"},
        ReadCase{"emptyValue", "[s]\r\nk=\r\n", "s", "k", "default", ""},
        ReadCase{"blanksOnlyValue", "[s]\r\nk=   \r\n", "s", "k", "default", ""},
        ReadCase{"equalsInValue", "[s]\r\nk=a=b\r\n", "s", "k", "d", "a=b"},
        ReadCase{"missingKey", "[s]\r\nk=v\r\n", "s", "other", "Untitled", "Untitled"},
        ReadCase{"missingSection", "[s]\r\nk=v\r\n", "t", "k", "Untitled", "Untitled"},
        ReadCase{"keyOfOtherSection", "[s]\r\nk=v\r\n[t]\r\nj=w\r\n", "t", "k", "d", "d"},
        ReadCase{"defaultTrailingBlanks", "", "s", "k", " File not found  ", " File not found"},
        ReadCase{"lfOnly", "[s]\nk=v\nj=w\n", "s", "j", "d", "w"},
        ReadCase{"noFinalLineEnd", "[s]\r\nk=v", "s", "k", "d", "v"},
        ReadCase{"blankLines", "\r\n\r\n[a]\r\n\r\nx=1\r\n\r\n\r\n[s]\r\n\r\nk=v\r\n\r\n", "s", "k",
                 "d", "v"},
        ReadCase{"byteOrderMark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "d", "v"},
        ReadCase{"comment", "[s]\r\n;k=no\r\nk=v\r\n", "s", "k", "d", "v"},
        ReadCase{"junkLine", "[s]\r\njunk\r\nk=v\r\n", "s", "k", "d", "v"},
        ReadCase{"firstOfTwoKeys", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "d", "1"},
        ReadCase{"firstOfTwoSections", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", "s", "j", "d", "d"},
        ReadCase{"keyBeforeAnySection", "k=v\r\n[s]\r\n", "s", "k", "d", "d"},
        ReadCase{"eightBitBytes", "[s]\r\nk=\xE4\xF6\xFC\r\n", "s", "k", "d", "\xE4\xF6\xFC"},
        ReadCase{"markKeptAsWritten", "[s]\r\nk=aCRLFb\r\n", "s", "k", "d", "aCRLFb"},
        ReadCase{"longValueCut", "[s]\r\nk=" + kLong3000 + "\r\n", "s", "k", "d",
                 kLong3000.substr(0, 2047)}),
    [](const testing::TestParamInfo<ReadCase>& c) { return std::string(c.param.name); });

TEST(IniFile, MissingFileGivesDefaults) {
    TempFolder folder;
    IniFile ini(folder / "none.ini");
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "");
    EXPECT_EQ(ini.ReadString("main", "lang", "x  "), "x");
    EXPECT_EQ(ini.ReadInteger("Common", "CrType", 3), 3);
    EXPECT_TRUE(ini.ReadBool("Common", "DisCache", true));
    EXPECT_FALSE(ini.SectionExists("main"));
}

TEST(IniFile, ValueOfExactly2047CharactersIsWhole) {
    TempFolder folder;
    const std::string value(2047, 'q');
    WriteBytes(folder / "a.ini", "[s]\r\nk=" + value + "\r\n");
    EXPECT_EQ(IniFile(folder / "a.ini").ReadString("s", "k", ""), value);
}

TEST(IniFile, SectionsAndKeysAreListedAsSpelled) {
    TempFolder folder;
    WriteBytes(folder / "a.ini",
               "[Common]\r\nA=1\r\nb=2\r\n[main]\r\nlang=x\r\n[COMMON]\r\nc=3\r\n");
    IniFile ini(folder / "a.ini");
    EXPECT_TRUE(ini.SectionExists("common"));
    EXPECT_FALSE(ini.SectionExists("Files"));
    EXPECT_TRUE(ini.ValueExists("MAIN", "LANG"));
    EXPECT_FALSE(ini.ValueExists("main", "other"));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Common", "main"}));
    EXPECT_EQ(ini.ReadSection("common"), (std::vector<std::string>{"A", "b"}));
}

// ---- whole numbers and bools -----------------------------------------------------------------

struct NumberCase {
    const char* value;       // nullptr: the key is missing
    std::int32_t asInteger;  // read with the default 99
    bool asBoolFalse;        // read with the default false
    bool asBoolTrue;         // read with the default true
};

class IniNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(IniNumbers, ReadThroughTheConversion) {
    TempFolder folder;
    const NumberCase& c = GetParam();
    WriteBytes(folder / "a.ini", c.value != nullptr
                                     ? std::string("[Common]\r\nk=") + c.value + "\r\n"
                                     : "[Common]\r\n");
    IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadInteger("Common", "k", 99), c.asInteger);
    EXPECT_EQ(ini.ReadBool("Common", "k", false), c.asBoolFalse);
    EXPECT_EQ(ini.ReadBool("Common", "k", true), c.asBoolTrue);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniNumbers,
    testing::Values(NumberCase{"0", 0, false, false}, NumberCase{"1", 1, true, true},
                    NumberCase{"2", 2, true, true}, NumberCase{"-1", -1, true, true},
                    NumberCase{"7", 7, true, true}, NumberCase{"0x2", 2, true, true},
                    NumberCase{"$10", 16, true, true}, NumberCase{"  12  ", 12, true, true},
                    NumberCase{"\"5\"", 5, true, true}, NumberCase{"yes", 99, false, true},
                    NumberCase{"abc", 99, false, true}, NumberCase{"", 99, false, true},
                    NumberCase{"2147483648", 99, false, true},
                    NumberCase{nullptr, 99, false, true}));

// ---- writing ---------------------------------------------------------------------------------

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    const char* name;
    std::string before;  // file content, "" for no file
    std::vector<Write> writes;
    std::string after;
};

class IniWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriting, GivesTheFile) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    if (!GetParam().before.empty())
        WriteBytes(path, GetParam().before);
    IniFile ini(path);
    for (const Write& w : GetParam().writes)
        ini.WriteString(w.section, w.key, w.value);
    EXPECT_EQ(ReadBytes(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniWriting,
    testing::Values(
        WriteCase{"newFile", "", {{"main", "lang", "Deutsch"}}, "[main]\r\nlang=Deutsch\r\n"},
        WriteCase{"orderOfNewKeysAndSections",
                  "",
                  {{"main", "lang", "x"},
                   {"Common", "CrType", "0"},
                   {"Common", "CrHEAD", "1"},
                   {"TagsToSkip", "st1", ""},
                   {"common", "DefExpressFolder", "/home/u/"}},
                  "[main]\r\nlang=x\r\n[Common]\r\nCrType=0\r\nCrHEAD=1\r\n"
                  "DefExpressFolder=/home/u/\r\n[TagsToSkip]\r\nst1=\r\n"},
        WriteCase{"existingKeyKeepsLineAndSpelling",
                  "[Common]\r\nA=1\r\n  StBar = 0 \r\nB=2\r\n",
                  {{"COMMON", "stbar", "1"}},
                  "[Common]\r\nA=1\r\nStBar=1\r\nB=2\r\n"},
        WriteCase{"headerKeepsFirstSpelling",
                  "",
                  {{"COMMON", "k", "1"}, {"Common", "j", "2"}, {"common", "k", "3"}},
                  "[COMMON]\r\nk=3\r\nj=2\r\n"},
        WriteCase{"newKeyAfterLastLineOfItsSection",
                  "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n",
                  {{"a", "z", "3"}},
                  "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"lfFileComesBackInCrLf",
                  "[a]\nx=1\n[b]\ny=2",
                  {{"b", "y", "5"}},
                  "[a]\r\nx=1\r\n[b]\r\ny=5\r\n"},
        WriteCase{"otherLinesStay",
                  "; made by hand\r\n[a]\r\n;note\r\nx=1\r\nodd line\r\n",
                  {{"a", "x", "2"}, {"a", "w", "3"}},
                  "; made by hand\r\n[a]\r\n;note\r\nx=2\r\nodd line\r\nw=3\r\n"},
        WriteCase{"byteOrderMarkKept",
                  "\xEF\xBB\xBF[a]\r\nx=1\r\n",
                  {{"a", "x", "2"}},
                  "\xEF\xBB\xBF[a]\r\nx=2\r\n"},
        WriteCase{"textUnchanged",
                  "",
                  {{"s", "k", "  \"q\" CRLF \xE9 "}},
                  "[s]\r\nk=  \"q\" CRLF \xE9 \r\n"},
        WriteCase{"emptyText", "", {{"s", "k", ""}}, "[s]\r\nk=\r\n"},
        WriteCase{
            "emptySectionGetsKey", "[s]\r\n[t]\r\n", {{"s", "k", "v"}}, "[s]\r\nk=v\r\n[t]\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& c) { return std::string(c.param.name); });

TEST(IniFile, WritesBoolsAndIntegers) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.WriteBool("Common", "sign", true);
    ini.WriteBool("Common", "Copy", false);
    ini.WriteInteger("Common", "stBarWidth", 16);
    ini.WriteInteger("Common", "neg", -2147483647 - 1);
    EXPECT_EQ(ReadBytes(folder / "a.ini"),
              "[Common]\r\nsign=1\r\nCopy=0\r\nstBarWidth=16\r\nneg=-2147483648\r\n");
}

TEST(IniFile, FileWrittenHereReadsBackInAFreshReader) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    {
        IniFile writer(path);
        writer.WriteString("Common", "stBarText", "Type here a text for the status bar");
        writer.WriteBool("Common", "DisCache", true);
        writer.WriteInteger("Common", "CrType", 2);
        writer.WriteString("TagsToSkip", "st1", "<pre>");
        writer.WriteString("Files", "0", "sub dir/a b.htm");
    }
    const IniFile reader(path);
    EXPECT_EQ(reader.ReadString("common", "stbartext", ""), "Type here a text for the status bar");
    EXPECT_TRUE(reader.ReadBool("Common", "DisCache", false));
    EXPECT_EQ(reader.ReadInteger("Common", "CrType", 0), 2);
    EXPECT_EQ(reader.ReadString("TagsToSkip", "ST1", ""), "<pre>");
    EXPECT_EQ(reader.ReadString("Files", "0", ""), "sub dir/a b.htm");
}

TEST(IniFile, FolderInTheFilesPlaceReadsLikeAnEmptyFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "settings.ini");
    const IniFile ini(folder / "settings.ini");
    EXPECT_EQ(ini.ReadString("main", "lang", "none"), "none");
    EXPECT_FALSE(ini.SectionExists("main"));
}

TEST(IniFile, EveryByteReadsBackAsWritten) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    std::vector<std::string> values;
    for (int c = 1; c < 256; ++c) {
        if (c == '\r' || c == '\n')
            continue;
        values.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
        values.push_back(std::string(1, static_cast<char>(c)));
    }
    values.push_back("=[x]=");
    values.push_back("[Files]");
    values.push_back(";not a comment");
    {
        IniFile writer(path);
        writer.BeginBatch();
        for (std::size_t i = 0; i < values.size(); ++i) {
            writer.WriteString("s", "k" + std::to_string(i), values[i]);
        }
        writer.CommitBatch();
    }
    const IniFile reader(path);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        const std::string expected = v == " " || v == "\t" ? "" : v;  // blanks alone are taken off
        EXPECT_EQ(reader.ReadString("s", "k" + std::to_string(i), "?"), expected) << "value " << i;
    }
    EXPECT_EQ(reader.ReadSections(), std::vector<std::string>{"s"});
}

TEST(IniFile, ReadSeesAChangeMadeByAnotherWriter) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteBytes(path, "[main]\r\nlang=aaaa\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "aaaa");
    WriteBytes(path, "[main]\r\nlang=bbbb\r\n");  // same size, at once
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "bbbb");
    IniFile(path).WriteString("main", "lang", "cccc");
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "cccc");
}

TEST(IniSnapshot, AnswersFromTheFileAsItWasWhenTaken) {
    TempFolder folder;
    const std::string path = folder / "site.qvmp";
    WriteBytes(path, "[Common]\r\nver=1\r\nCrType=0x2\r\n[Files]\r\nCount=1\r\n0=a.htm\r\n");
    const IniSnapshot snapshot(path);
    WriteBytes(path, "[Common]\r\nver=2\r\n");
    EXPECT_EQ(snapshot.FileName(), path);
    EXPECT_EQ(snapshot.ReadString("common", "VER", "x"), "1");
    EXPECT_EQ(snapshot.ReadInteger("Common", "CrType", 0), 2);
    EXPECT_TRUE(snapshot.ReadBool("Common", "CrType", false));
    EXPECT_EQ(snapshot.ReadString("Files", "0", ""), "a.htm");
    EXPECT_EQ(snapshot.ReadString("Files", "1", " none "), " none");
    EXPECT_TRUE(snapshot.SectionExists("files"));
    EXPECT_TRUE(snapshot.ValueExists("FILES", "count"));
    EXPECT_EQ(snapshot.ReadSections(), (std::vector<std::string>{"Common", "Files"}));
    EXPECT_EQ(snapshot.ReadSection("Files"), (std::vector<std::string>{"Count", "0"}));
    // A plain read and a new snapshot see the file as it is now.
    EXPECT_EQ(IniFile(path).ReadString("Common", "ver", "x"), "2");
    EXPECT_EQ(IniFile(path).Snapshot().ReadString("Files", "0", "gone"), "gone");
}

TEST(IniSnapshot, OfAMissingFileGivesDefaults) {
    TempFolder folder;
    const IniSnapshot snapshot(folder / "none.ini");
    EXPECT_EQ(snapshot.ReadString("main", "lang", "x "), "x");
    EXPECT_EQ(snapshot.ReadInteger("Files", "Count", 0), 0);
    EXPECT_TRUE(snapshot.ReadSections().empty());
}

TEST(IniSnapshot, DuringABatchHoldsTheBatchAsItWas) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.BeginBatch(true);
    ini.WriteString("s", "k", "1");
    const IniSnapshot snapshot = ini.Snapshot();
    ini.WriteString("s", "k", "2");
    EXPECT_EQ(snapshot.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
    ini.DiscardBatch();
    EXPECT_EQ(snapshot.ReadString("s", "k", ""), "1");
}

TEST(IniFile, WriteKeepsWhatAnotherWriterAddedMeanwhile) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    IniFile first(path);
    IniFile second(path);
    first.WriteString("main", "lang", "x");
    second.WriteString("common", "DefExpressFolder", "/tmp/");
    first.WriteString("Common", "CrType", "1");
    EXPECT_EQ(ReadBytes(path),
              "[main]\r\nlang=x\r\n[common]\r\nDefExpressFolder=/tmp/\r\nCrType=1\r\n");
}

TEST(IniFile, ReplacedFileKeepsItsRights) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteBytes(path, "[s]\r\nk=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    IniFile(path).WriteString("s", "k", "2");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniFile, WriteThroughALinkKeepsTheLink) {
    TempFolder folder;
    WriteBytes(folder / "real.ini", "[s]\r\nk=1\r\n");
    ASSERT_EQ(symlink((folder / "real.ini").c_str(), (folder / "link.ini").c_str()), 0);
    IniFile(folder / "link.ini").WriteString("s", "k", "2");
    struct stat st {};
    ASSERT_EQ(lstat((folder / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(folder / "real.ini"), "[s]\r\nk=2\r\n");
}

// ---- failed writes ---------------------------------------------------------------------------

void ExpectWriteRefused(IniFile& ini, const std::string& section, const std::string& key,
                        const std::string& value, const std::string& fullPath) {
    try {
        ini.WriteString(section, key, value);
        ADD_FAILURE() << "the write was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + fullPath);
    }
}

TEST(IniFile, WriteIntoAMissingFolderRaisesAndCreatesNothing) {
    TempFolder folder;
    const std::string path = folder / "Projects/site.qvmp";
    IniFile ini(path);
    ExpectWriteRefused(ini, "Common", "ver", "1", path);
    EXPECT_FALSE(std::filesystem::exists(folder / "Projects"));
}

TEST(IniFile, WriteWhereAFileStandsForTheFolderLeavesEverythingAsItWas) {
    TempFolder folder;
    WriteBytes(folder / "notafolder", "keep me");
    IniFile ini(folder / "notafolder/settings.ini");
    ExpectWriteRefused(ini, "main", "lang", "x", folder / "notafolder/settings.ini");
    EXPECT_EQ(ReadBytes(folder / "notafolder"), "keep me");
}

TEST(IniFile, FailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    const std::string old = "[Common]\r\nCrType=1\r\nstBarWidth=abc\r\n";
    WriteBytes(path, old);
    IniFile ini(path);
    // A folder in the file's place cannot be replaced by the new file.
    TempFolder other;
    std::filesystem::create_directory(other / "settings.ini");
    IniFile blocked(other / "settings.ini");
    ExpectWriteRefused(blocked, "Common", "CrType", "2", other / "settings.ini");
    // A value that cannot stand on one line is refused before anything is written.
    ExpectWriteRefused(ini, "Common", "CopyStr", "a\r\n[Files]\r\nCount=9", path);
    ExpectWriteRefused(ini, "Common", "CopyStr", "a\nb", path);
    ExpectWriteRefused(ini, "Common", "a=b", "1", path);
    ExpectWriteRefused(ini, "Com]mon", "a", "1", path);
    EXPECT_EQ(ReadBytes(path), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// A real failure half-way through writing the new file: the file-size limit applies to root too.
TEST(IniFile, WriteThatFailsHalfWayLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    const std::string old = "[main]\r\nlang=Deutsch\r\n[Common]\r\nCrType=2\r\n";
    WriteBytes(path, old);
    IniFile ini(path);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        ini.WriteString("Common", "CopyStr", std::string(200, 'c'));
    } catch (const Error& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(message, "Unable to write to " + path);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ini.ReadString("Common", "CopyStr", "none"), "none");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(IniFile, RelativePathIsNamedInFullInTheError) {
    TempFolder folder;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    IniFile ini("missing/settings.ini");
    ExpectWriteRefused(ini, "main", "lang", "x", folder / "missing/settings.ini");
    std::filesystem::current_path(cwd);
}

// ---- batches ---------------------------------------------------------------------------------

TEST(IniFile, BatchWritesOnceAtCommit) {
    TempFolder folder;
    const std::string path = folder / "site.qvmp";
    WriteBytes(path, "[Common]\r\nver=1\r\nold=1\r\n");
    IniFile ini(path);
    ini.BeginBatch(true);
    ini.WriteString("Common", "ver", "1");
    ini.WriteInteger("Files", "Count", 2);
    ini.WriteString("Files", "0", "a.htm");
    EXPECT_EQ(ini.ReadString("Files", "0", ""), "a.htm");
    EXPECT_EQ(ReadBytes(path), "[Common]\r\nver=1\r\nold=1\r\n");
    ini.CommitBatch();
    EXPECT_FALSE(ini.InBatch());
    EXPECT_EQ(ReadBytes(path), "[Common]\r\nver=1\r\n[Files]\r\nCount=2\r\n0=a.htm\r\n");
}

TEST(IniFile, DiscardedBatchLeavesTheFile) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteBytes(path, "[s]\r\nk=1\r\n");
    IniFile ini(path);
    ini.BeginBatch();
    ini.WriteString("s", "k", "2");
    ini.WriteString("s", "j", "3");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
    ini.DiscardBatch();
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\n");
}

TEST(IniFile, CopyDuringABatchHasItsOwnBatch) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.BeginBatch();
    ini.WriteString("s", "k", "1");
    IniFile copy = ini;
    copy.WriteString("s", "k", "2");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    copy.CommitBatch();
    EXPECT_TRUE(ini.InBatch());
    ini.DiscardBatch();
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
}

TEST(IniFile, FailedCommitRaisesAndEndsTheBatch) {
    TempFolder folder;
    const std::string path = folder / "Projects/site.qvmp";
    IniFile ini(path);
    ini.BeginBatch(true);
    ini.WriteString("Common", "ver", "1");
    EXPECT_THROW(ini.CommitBatch(), Error);
    EXPECT_FALSE(ini.InBatch());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(IniFile, ManyKeysInOneBatch) {
    TempFolder folder;
    const std::string path = folder / "big.qvmp";
    IniFile ini(path);
    ini.BeginBatch(true);
    for (int i = 0; i < 5000; ++i)
        ini.WriteString("Files", std::to_string(i), "dir/page" + std::to_string(i) + ".htm");
    ini.CommitBatch();
    const IniFile reader(path);
    EXPECT_EQ(reader.ReadString("Files", "0", ""), "dir/page0.htm");
    EXPECT_EQ(reader.ReadString("files", "4999", ""), "dir/page4999.htm");
    EXPECT_EQ(reader.ReadSection("Files").size(), 5000u);
}

}  // namespace
}  // namespace veil::platform
