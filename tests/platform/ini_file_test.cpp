/*
 * Drives an INI reader and writer against real files in temporary folders and checks the values
 * read back, the exact bytes left on disk and the text of errors. Tables of cases cover parsing,
 * number conversion and layout of written files; single tests cover links, rights, failed writes,
 * FIFOs, long names, locks and batches. A write outside a batch goes to the file at once, while a
 * batch gathers writes until it is committed or discarded. Rivalry between programs is tested with
 * a spawned helper and with forked children that end holding a lock. Some tests change state of
 * the whole process, such as limits, current folder or codeset, and put it back before they end.
 */
#include "platform/ini_file.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/error.h"
#include "temp_folder.h"

namespace veil::platform {
namespace {

// How many entries the folder holds, hidden ones (temporary and lock files) included.
std::ptrdiff_t EntriesIn(const std::string& folder) {
    // The walk leaves out the entries . and .., so a folder holding nothing but its settings file
    // gives 1.
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator());
}

// ---- reading ---------------------------------------------------------------------------------

struct ReadCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // The file's bytes as they go to disk, line ends included, since the kind of line end is
    // itself under test.
    std::string file;
    const char* section;
    const char* key;
    // Passed to ReadString as the fallback; it comes back when the key is not found, less its
    // trailing blanks.
    const char* def;
    std::string expected;
};

// Each row of the table runs with a folder of its own, so no case sees the file of another.
class IniReading : public testing::TestWithParam<ReadCase> {};

// The section and key are asked for in the row's spelling, which may differ in case from the
// file's.
TEST_P(IniReading, ReadsTheValue) {
    TempFolder folder;
    WriteBytes(folder / "a.ini", GetParam().file);
    IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, GetParam().def),
              GetParam().expected);
}

// 2990 letters and ten digits make 3000 bytes. The first 2047 are letters alone, so a digit in the
// result would show that the wrong part of the value was kept.
const std::string kLong3000 = std::string(2990, 'a') + "0123456789";

// The rows pin down lookup rules that are easy to break. Only the first section of a name is
// searched: with [s] k=1 followed by [S] k=2 and j=3, asking s for j gives the default. An empty
// value counts as found and gives "" rather than the default. One matching pair of quotes comes
// off after the outer blanks, so blanks inside the quotes survive and a doubled pair keeps its
// inner one.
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

// A file that does not exist is no error for a reader: every kind of read falls back to its
// default.
TEST(IniFile, MissingFileGivesDefaults) {
    TempFolder folder;
    IniFile ini(folder / "none.ini");
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "");
    // The default loses its trailing blanks here too, so the rule does not depend on there being a
    // file.
    EXPECT_EQ(ini.ReadString("main", "lang", "x  "), "x");
    EXPECT_EQ(ini.ReadInteger("Common", "CrType", 3), 3);
    EXPECT_TRUE(ini.ReadBool("Common", "DisCache", true));
    EXPECT_FALSE(ini.SectionExists("main"));
}

// The boundary of the cut: 2047 bytes pass whole, while the table's 3000-byte value comes back
// with 2047.
TEST(IniFile, ValueOfExactly2047CharactersIsWhole) {
    TempFolder folder;
    const std::string value(2047, 'q');
    WriteBytes(folder / "a.ini", "[s]\r\nk=" + value + "\r\n");
    EXPECT_EQ(IniFile(folder / "a.ini").ReadString("s", "k", ""), value);
}

// Names are matched without regard to case but listed as the file spells them.
TEST(IniFile, SectionsAndKeysAreListedAsSpelled) {
    TempFolder folder;
    WriteBytes(folder / "a.ini",
               "[Common]\r\nA=1\r\nb=2\r\n[main]\r\nlang=x\r\n[COMMON]\r\nc=3\r\n");
    IniFile ini(folder / "a.ini");
    EXPECT_TRUE(ini.SectionExists("common"));
    EXPECT_FALSE(ini.SectionExists("Files"));
    EXPECT_TRUE(ini.ValueExists("MAIN", "LANG"));
    EXPECT_FALSE(ini.ValueExists("main", "other"));
    // [COMMON] repeats the name of the first section, so it is not listed a second time.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Common", "main"}));
    // Just the keys of the first [Common] appear; c stands under the repeated header and is left
    // out.
    EXPECT_EQ(ini.ReadSection("common"), (std::vector<std::string>{"A", "b"}));
}

// ---- whole numbers and bools -----------------------------------------------------------------

struct NumberCase {
    const char* value;       // nullptr: the key is missing
    std::int32_t asInteger;  // read with the default 99
    bool asBoolFalse;        // read with the default false
    bool asBoolTrue;         // read with the default true
};

// Each row is read three times, so that a converted value can be told from a fallback.
class IniNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(IniNumbers, ReadThroughTheConversion) {
    TempFolder folder;
    const NumberCase& c = GetParam();
    // The null test has to come before the joining, because adding a null pointer to a std::string
    // is undefined.
    WriteBytes(folder / "a.ini", c.value != nullptr
                                     ? std::string("[Common]\r\nk=") + c.value + "\r\n"
                                     : "[Common]\r\n");
    IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadInteger("Common", "k", 99), c.asInteger);
    // Reading with both defaults shows whether the text was understood: 2 gives true both times,
    // while yes is no number and gives back false and then true.
    EXPECT_EQ(ini.ReadBool("Common", "k", false), c.asBoolFalse);
    EXPECT_EQ(ini.ReadBool("Common", "k", true), c.asBoolTrue);
}

// Text that is no number, an empty value and a number out of range all give the default.
// 2147483648 is one more than a 32-bit integer holds, so it reads as 99. $10 is hexadecimal and
// gives 16, and quotes and outer blanks are gone before the conversion, so a quoted 5 is 5.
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

// One file before, a list of writes, and the exact bytes expected afterwards.
struct WriteCase {
    const char* name;
    std::string before;  // file content, "" for no file
    // Carried out in this order by one IniFile and without a batch, so each write works on the
    // file the previous one left.
    std::vector<Write> writes;
    // Compared byte for byte, so line ends, blank lines and the spelling of names all count.
    std::string after;
};

class IniWriting : public testing::TestWithParam<WriteCase> {};

// The result is taken from the disk with ReadBytes rather than through the reader, which would
// hide differences in layout.
TEST_P(IniWriting, GivesTheFile) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    // Writing an empty string would create an empty file, and the cases that start from nothing
    // would no longer test creation.
    if (!GetParam().before.empty())
        WriteBytes(path, GetParam().before);
    IniFile ini(path);
    for (const Write& w : GetParam().writes)
        ini.WriteString(w.section, w.key, w.value);
    EXPECT_EQ(ReadBytes(path), GetParam().after);
}

// A changed key keeps its place and spelling but loses the blanks around it: "  StBar = 0 "
// becomes "StBar=1". A new key goes after the last line with text in its section, so z lands
// before the blank line that precedes [b]. A new section goes to the end. The whole file comes out
// with CR LF, even lines that were not touched, and comments and odd lines stay where they were.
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

// Bools are stored as 1 and 0, which the number conversion of the reader understands.
TEST(IniFile, WritesBoolsAndIntegers) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.WriteBool("Common", "sign", true);
    ini.WriteBool("Common", "Copy", false);
    ini.WriteInteger("Common", "stBarWidth", 16);
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an
    // int, so its negation would have a wider type.
    ini.WriteInteger("Common", "neg", -2147483647 - 1);
    EXPECT_EQ(ReadBytes(folder / "a.ini"),
              "[Common]\r\nsign=1\r\nCopy=0\r\nstBarWidth=16\r\nneg=-2147483648\r\n");
}

// Goes from typed writes through the file to typed reads, asking for some names in another case
// than they were written.
TEST(IniFile, FileWrittenHereReadsBackInAFreshReader) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    {
        // The writer is gone before the reader is made, so the answers below have to come from the
        // disk.
        IniFile writer(path);
        writer.WriteString("Common", "stBarText", "Type here a text for the status bar");
        writer.WriteBool("Common", "DisCache", true);
        writer.WriteInteger("Common", "CrType", 2);
        writer.WriteString("TagsToSkip", "st1", "<pre>");
        writer.WriteString("Files", "0", "sub dir/a b.htm");
    }
    // Being const, the reader also shows that looking values up needs no changeable object.
    const IniFile reader(path);
    EXPECT_EQ(reader.ReadString("common", "stbartext", ""), "Type here a text for the status bar");
    EXPECT_TRUE(reader.ReadBool("Common", "DisCache", false));
    EXPECT_EQ(reader.ReadInteger("Common", "CrType", 0), 2);
    EXPECT_EQ(reader.ReadString("TagsToSkip", "ST1", ""), "<pre>");
    EXPECT_EQ(reader.ReadString("Files", "0", ""), "sub dir/a b.htm");
}

// Reading treats a folder like a file without content, whereas writing to one is refused in a
// later test.
TEST(IniFile, FolderInTheFilesPlaceReadsLikeAnEmptyFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "settings.ini");
    const IniFile ini(folder / "settings.ini");
    EXPECT_EQ(ini.ReadString("main", "lang", "none"), "none");
    EXPECT_FALSE(ini.SectionExists("main"));
}

// Covers each byte a value can hold on one line, both inside other text and alone.
TEST(IniFile, EveryByteReadsBackAsWritten) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    std::vector<std::string> values;
    // Zero is left out by the start at 1, and CR and LF by the test below, since they would end
    // the line.
    for (int c = 1; c < 256; ++c) {
        if (c == '\r' || c == '\n')
            continue;
        // Between two letters the byte is out of reach of the trimming of blanks and quotes.
        values.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
        // Alone, the byte is both the first and the last of the value, where trimming acts. A
        // single quote character has no partner and must stay.
        values.push_back(std::string(1, static_cast<char>(c)));
    }
    // These values look like INI syntax, but the first equals sign of the line has already ended
    // the key, so what follows is plain text.
    values.push_back("=[x]=");
    values.push_back("[Files]");
    values.push_back(";not a comment");
    {
        IniFile writer(path);
        // Without the batch each of the 509 values would be a write of the whole file.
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
    // A second name here would mean that the value [Files] had been taken for a header.
    EXPECT_EQ(reader.ReadSections(), std::vector<std::string>{"s"});
}

// Guards against a reader that holds on to old content after the file has changed.
TEST(IniFile, ReadSeesAChangeMadeByAnotherWriter) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteBytes(path, "[main]\r\nlang=aaaa\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "aaaa");
    // Equal size and almost equal time mean that comparing those two alone could miss the change.
    WriteBytes(path, "[main]\r\nlang=bbbb\r\n");  // same size, at once
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "bbbb");
    // This change comes through a second IniFile, so the first object cannot have learned of it
    // except from the file.
    IniFile(path).WriteString("main", "lang", "cccc");
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "cccc");
}

// A snapshot is the counterpart of the plain reader: it answers a series of questions from one
// state of the file.
TEST(IniSnapshot, AnswersFromTheFileAsItWasWhenTaken) {
    TempFolder folder;
    const std::string path = folder / "site.qvmp";
    WriteBytes(path, "[Common]\r\nver=1\r\nCrType=0x2\r\n[Files]\r\nCount=1\r\n0=a.htm\r\n");
    const IniSnapshot snapshot(path);
    // The new content drops [Files] and changes ver, so each answer below that still has them must
    // come from the snapshot.
    WriteBytes(path, "[Common]\r\nver=2\r\n");
    EXPECT_EQ(snapshot.FileName(), path);
    EXPECT_EQ(snapshot.ReadString("common", "VER", "x"), "1");
    EXPECT_EQ(snapshot.ReadInteger("Common", "CrType", 0), 2);
    EXPECT_TRUE(snapshot.ReadBool("Common", "CrType", false));
    EXPECT_EQ(snapshot.ReadString("Files", "0", ""), "a.htm");
    // The default keeps its leading blank and loses the trailing one, as with a plain read.
    EXPECT_EQ(snapshot.ReadString("Files", "1", " none "), " none");
    EXPECT_TRUE(snapshot.SectionExists("files"));
    EXPECT_TRUE(snapshot.ValueExists("FILES", "count"));
    EXPECT_EQ(snapshot.ReadSections(), (std::vector<std::string>{"Common", "Files"}));
    EXPECT_EQ(snapshot.ReadSection("Files"), (std::vector<std::string>{"Count", "0"}));
    // A plain read and a new snapshot see the file as it is now.
    EXPECT_EQ(IniFile(path).ReadString("Common", "ver", "x"), "2");
    EXPECT_EQ(IniFile(path).Snapshot().ReadString("Files", "0", "gone"), "gone");
}

// Taking the snapshot does not throw when there is no file; it simply holds no sections.
TEST(IniSnapshot, OfAMissingFileGivesDefaults) {
    TempFolder folder;
    const IniSnapshot snapshot(folder / "none.ini");
    EXPECT_EQ(snapshot.ReadString("main", "lang", "x "), "x");
    EXPECT_EQ(snapshot.ReadInteger("Files", "Count", 0), 0);
    EXPECT_TRUE(snapshot.ReadSections().empty());
}

// Inside a batch, Snapshot sees the pending writes rather than the file, which does not exist
// here.
TEST(IniSnapshot, DuringABatchHoldsTheBatchAsItWas) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.BeginBatch(true);
    ini.WriteString("s", "k", "1");
    // Taken between two writes of the same key, so the snapshot must hold its own copy and not
    // refer to the batch.
    const IniSnapshot snapshot = ini.Snapshot();
    ini.WriteString("s", "k", "2");
    EXPECT_EQ(snapshot.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
    ini.DiscardBatch();
    // Ending the batch must not take the snapshot's content with it.
    EXPECT_EQ(snapshot.ReadString("s", "k", ""), "1");
}

// Two objects write in turn, and each write has to start from the file as it is then, not from
// what its object saw earlier.
TEST(IniFile, WriteKeepsWhatAnotherWriterAddedMeanwhile) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    IniFile first(path);
    IniFile second(path);
    first.WriteString("main", "lang", "x");
    second.WriteString("common", "DefExpressFolder", "/tmp/");
    // The section is found as [common], which the second object made, so CrType goes in there and
    // the header keeps its spelling.
    first.WriteString("Common", "CrType", "1");
    EXPECT_EQ(ReadBytes(path),
              "[main]\r\nlang=x\r\n[common]\r\nDefExpressFolder=/tmp/\r\nCrType=1\r\n");
}

// A write puts a new file in the old one's place, so the rights have to be carried over on
// purpose.
TEST(IniFile, ReplacedFileKeepsItsRights) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    WriteBytes(path, "[s]\r\nk=1\r\n");
    // Set outright because a file newly created under the common umask 022 would have 0644, and
    // the loss of the rights would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    IniFile(path).WriteString("s", "k", "2");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the bits for the kind of file and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Renaming a new file onto the link itself would turn the link into a plain file and leave the
// real one old.
TEST(IniFile, WriteThroughALinkKeepsTheLink) {
    TempFolder folder;
    WriteBytes(folder / "real.ini", "[s]\r\nk=1\r\n");
    ASSERT_EQ(symlink((folder / "real.ini").c_str(), (folder / "link.ini").c_str()), 0);
    IniFile(folder / "link.ini").WriteString("s", "k", "2");
    struct stat st {};
    // lstat describes the link; stat would follow it and describe real.ini.
    ASSERT_EQ(lstat((folder / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(folder / "real.ini"), "[s]\r\nk=2\r\n");
}

// ---- failed writes ---------------------------------------------------------------------------

// The error names the file in full and gives the system's reason on a line of its own.
void ExpectWriteRefused(IniFile& ini, const std::string& section, const std::string& key,
                        const std::string& value, const std::string& fullPath,
                        const std::string& reason) {
    // The whole message is compared, so a change in its wording, the path or the line break fails
    // every caller.
    try {
        ini.WriteString(section, key, value);
        // Reached when WriteString returns without throwing.
        ADD_FAILURE() << "the write was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + fullPath + "\n" + reason);
    }
}

// The link points to a file that does not exist yet in a folder that does, so the write has to
// create the file at the far end.
TEST(IniFile, WriteThroughABrokenLinkKeepsTheLinkAndMakesItsFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    // The relative target counts from the folder of the link, not from the current folder of the
    // process.
    ASSERT_EQ(symlink("real/settings.ini", (folder / "settings.ini").c_str()), 0);
    IniFile ini(folder / "settings.ini");
    EXPECT_EQ(ini.ReadString("main", "lang", "none"), "none");
    ini.WriteString("main", "lang", "Deutsch");
    struct stat st {};
    ASSERT_EQ(lstat((folder / "settings.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(folder / "real/settings.ini"), "[main]\r\nlang=Deutsch\r\n");
    // The same object that found nothing before must now find the value through the link.
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "Deutsch");
}

// One link is absolute and the other relative, and following just the first would replace
// middle.ini by a plain file.
TEST(IniFile, WriteThroughAChainOfLinksReachesItsEnd) {
    TempFolder folder;
    WriteBytes(folder / "real.ini", "[s]\r\nk=1\r\n");
    ASSERT_EQ(symlink("real.ini", (folder / "middle.ini").c_str()), 0);
    ASSERT_EQ(symlink((folder / "middle.ini").c_str(), (folder / "first.ini").c_str()), 0);
    IniFile(folder / "first.ini").WriteString("s", "k", "2");
    EXPECT_EQ(ReadBytes(folder / "real.ini"), "[s]\r\nk=2\r\n");
    struct stat st {};
    ASSERT_EQ(lstat((folder / "middle.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The two links name each other, so there is no end to write to; reading still gives the default.
TEST(IniFile, WriteThroughALoopingLinkIsRefusedAndTheLinksStay) {
    TempFolder folder;
    ASSERT_EQ(symlink("b.ini", (folder / "a.ini").c_str()), 0);
    ASSERT_EQ(symlink("a.ini", (folder / "b.ini").c_str()), 0);
    IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadString("s", "k", "none"), "none");
    ExpectWriteRefused(ini, "s", "k", "1", folder / "a.ini", "Too many levels of symbolic links");
    // A batch begun with true does not start from the file's content, so this must get as far as
    // the commit before it is refused.
    ini.BeginBatch(true);
    ini.WriteString("s", "k", "1");
    EXPECT_THROW(ini.CommitBatch(), Error);
    // readlink adds no terminating zero. The array starts as zeros and one byte is held back, so
    // the text is ended in any case.
    char target[16] = {};
    // 5 is the length of b.ini, which shows that the link still has its first target.
    ASSERT_EQ(readlink((folder / "a.ini").c_str(), target, sizeof target - 1), 5);
    EXPECT_STREQ(target, "b.ini");
}

// A settings file the user may not write stays as it is, whatever its folder allows.
TEST(IniFile, ReadOnlyFileInAWritableFolderIsRefused) {
    // Root passes the permission check, so the refusal would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    WriteBytes(path, "[s]\r\nk=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    IniFile ini(path);
    // Renaming a new file over this one needs rights on the folder alone, so it would succeed; the
    // writer has to heed the rights of the file itself.
    ExpectWriteRefused(ini, "s", "k", "2", path, "Permission denied");
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A file name with a line break or an escape sequence is shown with them made visible.
TEST(IniFile, ControlCharactersOfTheNameAreShownVisibly) {
    TempFolder folder;
    // The folder in this name does not exist, which makes the write fail and puts the name into
    // the message.
    IniFile ini(folder / "no\nsuch\x1b[2J/a.ini");
    // The doubled backslashes stand for visible text: a backslash and n for the line break, and
    // \x1b for the escape byte. A raw line break would also be mistaken for the one before the
    // reason.
    ExpectWriteRefused(ini, "s", "k", "1", folder / "no\\nsuch\\x1b[2J/a.ini",
                       "No such file or directory");
}

// The writer makes files but not folders, so a wrong path does not leave a new folder behind.
TEST(IniFile, WriteIntoAMissingFolderRaisesAndCreatesNothing) {
    TempFolder folder;
    const std::string path = folder / "Projects/site.qvmp";
    IniFile ini(path);
    ExpectWriteRefused(ini, "Common", "ver", "1", path, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(folder / "Projects"));
}

// A plain file stands where the path needs a folder, which gives a different reason from a folder
// that does not exist.
TEST(IniFile, WriteWhereAFileStandsForTheFolderLeavesEverythingAsItWas) {
    TempFolder folder;
    WriteBytes(folder / "notafolder", "keep me");
    IniFile ini(folder / "notafolder/settings.ini");
    ExpectWriteRefused(ini, "main", "lang", "x", folder / "notafolder/settings.ini",
                       "Not a directory");
    EXPECT_EQ(ReadBytes(folder / "notafolder"), "keep me");
}

// Covers writes refused because of what stands in the file's place and because of the text to be
// written.
TEST(IniFile, FailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    const std::string old = "[Common]\r\nCrType=1\r\nstBarWidth=abc\r\n";
    WriteBytes(path, old);
    IniFile ini(path);
    // A folder in the file's place cannot be replaced by the new file.
    TempFolder other;
    // Kept in a second folder so that the count of entries at the end concerns the good file
    // alone.
    std::filesystem::create_directory(other / "settings.ini");
    IniFile blocked(other / "settings.ini");
    ExpectWriteRefused(blocked, "Common", "CrType", "2", other / "settings.ini", "Is a directory");
    // A value that cannot stand on one line is refused before anything is written.
    const std::string invalid = "Invalid argument";
    // Written as it is, this value would add a section [Files] with a key Count to the file.
    ExpectWriteRefused(ini, "Common", "CopyStr", "a\r\n[Files]\r\nCount=9", path, invalid);
    ExpectWriteRefused(ini, "Common", "CopyStr", "a\nb", path, invalid);
    // The line a=b=1 would read back as key a with the value b=1.
    ExpectWriteRefused(ini, "Common", "a=b", "1", path, invalid);
    ExpectWriteRefused(ini, "Com]mon", "a", "1", path, invalid);
    // Keys that would read as a comment or as a section header.
    ExpectWriteRefused(ini, "Common", ";note", "1", path, invalid);
    ExpectWriteRefused(ini, "Common", "[Files]", "1", path, invalid);
    // Refused even without a closing bracket; the opening one at the start is enough.
    ExpectWriteRefused(ini, "Common", "[x", "1", path, invalid);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(EntriesIn(folder.path()), 1);  // no temporary file left behind
}

// Real failures on the way, as on a full disk: the file-size limit applies to root too. A small
// limit stops the lock file's content, a larger one the new file half-way.
TEST(IniFile, WriteThatFailsOnTheWayLeavesTheOldFileWhole) {
    // These 42 bytes are on disk before the limit is lowered, so they are not affected by it.
    const std::string old = "[main]\r\nlang=Deutsch\r\n[Common]\r\nCrType=2\r\n";
    // The second limit is 42 + 1000 = 1042 bytes. The new file would need 42 + 8 + 2000 + 2 =
    // 2052, so it breaks off part of the way through.
    for (const rlim_t limit : {rlim_t{8}, rlim_t{old.size() + 1000}}) {
        SCOPED_TRACE(limit);
        TempFolder folder;
        const std::string path = folder / "settings.ini";
        WriteBytes(path, old);
        IniFile ini(path);

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the writer can report.
        const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Just the soft limit goes down; the hard one stays, so the process may raise its limit
        // again afterwards.
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Stays empty if nothing is thrown, and the comparison with the expected text then fails.
        std::string message;
        try {
            ini.WriteString("Common", "CopyStr", std::string(2000, 'c'));
        } catch (const Error& e) {
            message = e.what();
        }
        // Limit and signal are restored before the checks, since the limit would also bind
        // anything the test program writes to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldSignal);

        EXPECT_EQ(message, "Unable to write to " + path + "\nFile too large");
        EXPECT_EQ(ReadBytes(path), old);
        // The refused value must not linger in the object as if it had been stored.
        EXPECT_EQ(ini.ReadString("Common", "CopyStr", "none"), "none");
        EXPECT_EQ(EntriesIn(folder.path()), 1);  // no lock or temporary file left behind
    }
}

TEST(IniFile, RelativePathIsNamedInFullInTheError) {
    TempFolder folder;
    const auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process; left like this, later tests would run from
    // here too.
    std::filesystem::current_path(folder.path());
    IniFile ini("missing/settings.ini");
    ExpectWriteRefused(ini, "main", "lang", "x", folder / "missing/settings.ini",
                       "No such file or directory");
    std::filesystem::current_path(cwd);
}

// Tries both ways of writing, directly and through a batch, and checks content, rights and
// leftovers after them.
TEST(IniFile, ReadOnlyFileInAWritableFolderIsLeftByteForByte) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    const std::string old = "[main]\r\nlang=Deutsch\r\n";
    WriteBytes(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    IniFile ini(path);
    ExpectWriteRefused(ini, "Common", "CrType", "1", path, "Permission denied");
    // Beginning from the file needs just the right to read it, so the refusal comes at the commit.
    ini.BeginBatch();
    ini.WriteString("Common", "CrType", "1");
    EXPECT_THROW(ini.CommitBatch(), Error);
    EXPECT_EQ(ReadBytes(path), old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

// What reads and writes of a file did, gathered on a thread of their own.
struct Outcome {
    // The value of one key, or the default x when the file reads as missing.
    std::string read;
    // True when a snapshot lists no sections and the plain reader finds no [Common] either.
    bool snapshotEmpty = false;
    std::vector<std::string> errors;  // of the write, the batch begun from the file, the commit
};

// Does no checking itself: it returns everything, and the waiting test compares it.
Outcome ReadAndWrite(const std::string& path) {
    Outcome o;
    IniFile ini(path);
    o.read = ini.ReadString("Common", "ver", "x");
    o.snapshotEmpty = IniSnapshot(path).ReadSections().empty() && !ini.SectionExists("Common");
    // Adds one entry for each operation, whether it was refused or not, so the places in the list
    // match the order of the calls.
    const auto attempt = [&](const std::function<void()>& op) {
        try {
            op();
            o.errors.push_back("(not refused)");
        } catch (const Error& e) {
            o.errors.push_back(e.what());
        }
    };
    attempt([&] { ini.WriteString("Common", "ver", "1"); });
    // A batch that starts from the file's content has to open it, so this is refused at the start.
    attempt([&] { ini.BeginBatch(); });
    attempt([&] {
        // This one starts empty and needs no reading. The first step that throws ends the attempt,
        // so it still adds a single entry.
        ini.BeginBatch(true);
        ini.WriteString("Common", "ver", "1");
        ini.CommitBatch();
    });
    return o;
}

// A FIFO in the place of the settings file or of a project file: reading it as a file would wait
// for a writer for ever. The reads and writes run on a thread of their own, so that a hang fails
// the test instead of stopping it; the time-out is far beyond any real read.
TEST(IniFile, FifoInTheFilesPlaceReadsAsMissingAndIsRefusedForWriting) {
    // Both file names get the same treatment, each in a folder of its own.
    for (const char* name : {"settings.ini", "site.qvmp"}) {
        TempFolder folder;
        const std::string path = folder / name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Shared with the thread because a hung one may outlive this round of the loop; the path
        // is copied into it for the same reason.
        auto promise = std::make_shared<std::promise<Outcome>>();
        // A future from a promise can be dropped while the thread still hangs, whereas one from
        // std::async would wait for it.
        std::future<Outcome> result = promise->get_future();
        std::thread([path, promise] { promise->set_value(ReadAndWrite(path)); }).detach();
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << name << ": reading or writing a FIFO hangs";
            // Set the hung thread free: with both ends open once, its open returns.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            // Gives the freed thread a moment to finish before the folder goes out of scope.
            result.wait_for(std::chrono::seconds(5));
            continue;
        }
        const Outcome o = result.get();
        EXPECT_EQ(o.read, "x") << name;
        EXPECT_TRUE(o.snapshotEmpty) << name;
        // Something other than a file in the file's place is no file to replace.
        const std::string refused = "Unable to write to " + path + "\nInvalid argument";
        // The direct write, the batch begun from the file and the batch begun empty must give the
        // same message.
        EXPECT_EQ(o.errors, (std::vector<std::string>{refused, refused, refused})) << name;
        struct stat st {};
        // The FIFO must still be there: neither replaced by a new file nor removed.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
    }
}

// ---- long names ------------------------------------------------------------------------------

// The names of the files made in a folder, as the folder saw them made.
class MadeNames {
  public:
    // Non-blocking, so that Take comes back once the waiting events are read. Just creations are
    // watched: a file that arrives by renaming is not reported under its new name.
    explicit MadeNames(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
            // A failed watch is folded into the same -1 as a failed start, so Watching has one
            // value to test.
            close(fd_);
            fd_ = -1;
        }
    }
    ~MadeNames() {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time.
    MadeNames(const MadeNames&) = delete;
    MadeNames& operator=(const MadeNames&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // The names made since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> names;
        // Must hold at least one event with the longest name, or read fails instead of returning
        // it; this has room for many.
        std::vector<char> buffer(64 * 1024);
        ssize_t n = 0;
        // With nothing left to read the call gives -1 and the loop ends.
        while ((n = read(fd_, buffer.data(), buffer.size())) > 0) {
            // The records differ in length, so the step is made at the end of the body from the
            // record's own size.
            for (ssize_t at = 0; at < n;) {
                inotify_event event{};
                // Copied out because a place in the byte buffer need not be aligned for the
                // structure.
                std::memcpy(&event, buffer.data() + at, sizeof event);
                // The length includes the zeros that pad the name; building the string from a
                // pointer stops at the first of them.
                if (event.len > 0)
                    names.emplace_back(buffer.data() + at + sizeof event);
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        return names;
    }

  private:
    // Owned by this object; -1 when the folder is not being watched.
    int fd_;
};

bool WholeUtf8(const std::string& s) {
    // Bytes that are not valid UTF-8 turn into the replacement character and come back different.
    // A lone \xC3, half of a two-byte character, returns as three other bytes.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Counts pieces, not bytes: 125 pieces of two bytes make 250.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Names up to the longest the folder takes, in bytes and in characters of two and three bytes:
// the new file and the lock made beside each stay within the limit, cut at whole characters, the
// lock with room for the second lock through which QLockFile takes over a lock whose program has
// ended, which is done here too.
TEST(IniFile, NamesMadeBesideALongNameStayWithinTheLimit) {
    TempFolder probe;
    const long limit = pathconf(probe.path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails or knows no limit, and the lengths below are worked out from
    // this number.
    ASSERT_GT(limit, 20);
    const auto longest = static_cast<std::size_t>(limit);
    // Where the limit is 255, the names take 243, 250, 255, 255 and 254 bytes. The last is one
    // short because 250 bytes hold 83 whole characters of three bytes, which make 249.
    const std::vector<std::string> names = {
        std::string(238, 'p') + ".qvmp",
        std::string(246, 's') + ".ini",
        std::string(longest - 5, 'q') + ".qvmp",
        Repeated("\xC3\xA9", (longest - 5) / 2) + ".qvmp",
        Repeated("\xE2\x82\xAC", (longest - 5) / 3) + ".qvmp",
    };
    for (const std::string& name : names) {
        // Twelve bytes end at a whole character in each of these names, whether its characters
        // take one, two or three bytes.
        SCOPED_TRACE(std::to_string(name.size()) + " bytes: " + name.substr(0, 12));
        ASSERT_LE(name.size(), longest);
        TempFolder folder;
        const std::string path = folder / name;
        // Has to be watching before the write, since the files made beside the target are gone by
        // the time it returns.
        MadeNames made(folder.path());
        ASSERT_TRUE(made.Watching());

        IniFile(path).WriteString("Common", "ver", "1");
        std::string lockName;
        for (const std::string& beside : made.Take()) {
            EXPECT_TRUE(WholeUtf8(beside)) << beside;
            // Each name made must be a dot followed by the start of the real name. The settings
            // file itself does not appear, because it comes into place by renaming.
            EXPECT_EQ(beside.rfind("." + name.substr(0, 100), 0), 0u) << beside;
            // The length is tested first, because compare throws when its starting place lies
            // beyond the string.
            if (beside.size() > 5 && beside.compare(beside.size() - 5, 5, ".lock") == 0) {
                lockName = beside;
                // The suffix .rmlock takes 7 bytes, so with a limit of 255 the lock's own name may
                // have at most 248.
                EXPECT_LE(beside.size() + std::string(".rmlock").size(), longest) << beside;
            }
        }
        ASSERT_FALSE(lockName.empty());

        // A program that ended holding the lock.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Uses the name just observed, because a shortened lock name cannot be told from the
            // settings file's name.
            QLockFile lock(QFile::decodeName(QByteArray::fromStdString(folder / lockName)));
            // _exit skips the destructor of the lock, so the lock file stays behind. It also keeps
            // the child from running the test program's own clean-up.
            _exit(lock.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        // Waiting also removes the child from the process table. Until then its id would still
        // count as a running program and its lock as held.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        IniFile(path).WriteString("Common", "CrType", "2");
        EXPECT_EQ(ReadBytes(path), "[Common]\r\nver=1\r\nCrType=2\r\n");
        // The abandoned lock must be gone as well as the new one.
        EXPECT_EQ(EntriesIn(folder.path()), 1);
    }
}

// Two long names that differ only where the lock's name is cut do not share a lock.
TEST(IniFile, LongNamesThatBeginAlikeHaveLocksOfTheirOwn) {
    TempFolder folder;
    const long limit = pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    // With the ending of 5 bytes each name is exactly as long as the limit, and the two differ
    // just in the fifth byte from the end.
    const std::string stem(static_cast<std::size_t>(limit) - 5, 'a');
    MadeNames made(folder.path());
    ASSERT_TRUE(made.Watching());
    std::vector<std::string> locks;
    for (const char* end : {"1.ini", "2.ini"}) {
        IniFile(folder / (stem + end)).WriteString("s", "k", end);
        // Take gives the names since its last call, so each round sees the lock of its own write.
        for (const std::string& beside : made.Take()) {
            if (beside.size() > 5 && beside.compare(beside.size() - 5, 5, ".lock") == 0)
                locks.push_back(beside);
        }
    }
    ASSERT_EQ(locks.size(), 2u);
    // With one name for both, writers of two unrelated files would hold each other up.
    EXPECT_NE(locks[0], locks[1]);
    EXPECT_EQ(IniFile(folder / (stem + "2.ini")).ReadString("s", "k", ""), "2.ini");
}

// ---- two programs at once --------------------------------------------------------------------

// Starts the helper program that writes keys into the file; its process id.
pid_t StartWriter(const std::string& path, const std::string& prefix, int count) {
    const std::string program = VEIL_INI_WRITER;
    const std::string countText = std::to_string(count);
    // The list starts with the program's name and ends with a null pointer, as the helper's count
    // of four arguments needs. The casts are there because posix_spawn takes pointers to non-const
    // text.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                               const_cast<char*>(prefix.c_str()),
                               const_cast<char*>(countText.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not throw; the -1 given back then fails
    // the caller's check for a positive id.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The exit status of the process, or -1 when it has not ended well within the generous limit
// (it is then killed).
int WaitFor(pid_t pid) {
    // 1200 rounds of 100 milliseconds give the process 120 seconds.
    for (int tenth = 0; tenth < 1200; ++tenth) {
        int status = 0;
        // WNOHANG makes the call return 0 while the process still runs, so the loop can keep its
        // own time.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    // Collects the killed process so that it does not stay behind in the process table.
    waitpid(pid, nullptr, 0);
    return -1;
}

// A write reads the file, changes one key and replaces the whole. If two programs overlapped in
// that, the later one would wipe out a key of the earlier.
TEST(IniFile, TwoProgramsWritingOneFileAtOnceKeepEveryKey) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    WriteBytes(path, "[main]\r\nlang=Deutsch\r\n");
    const pid_t first = StartWriter(path, "first", 200);
    // Started before the first is waited for, so that the two run at the same time.
    const pid_t second = StartWriter(path, "second", 200);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(first), 0);
    EXPECT_EQ(WaitFor(second), 0);
    // One snapshot answers all the lookups below from a single state of the file.
    const IniSnapshot result(path);
    EXPECT_EQ(result.ReadString("main", "lang", ""), "Deutsch");
    // 200 keys from each program; the different prefixes keep them from writing the same key.
    EXPECT_EQ(result.ReadSection("Common").size(), 400u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(result.ReadString("Common", "first" + std::to_string(i), ""),
                  "value " + std::to_string(i));
        EXPECT_EQ(result.ReadString("Common", "second" + std::to_string(i), ""),
                  "value " + std::to_string(i));
    }
    EXPECT_EQ(EntriesIn(folder.path()), 1);  // no lock or temporary file left behind
}

// The lock of a program that was killed while it wrote is taken over; a write does not wait for
// it to grow old (the wait for a lock ends long before an abandoned one counts as old).
TEST(IniFile, LockOfAProgramThatEndedIsTakenOver) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    WriteBytes(path, "[main]\r\nlang=Deutsch\r\n");
    // A short name is not cut: its lock is a dot, the name and .lock. If the writer used another
    // name, this file would still be there at the end.
    const std::string lockPath = folder / ".settings.ini.lock";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(QString::fromLocal8Bit(lockPath));
        _exit(lock.tryLock(0) ? 0 : 1);  // ends holding it
    }
    int status = 0;
    // Until the child has been waited for, its process id is still taken and the lock would not
    // look abandoned.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Makes sure there really is a lock to take over; otherwise the write below would prove
    // nothing.
    ASSERT_TRUE(std::filesystem::exists(lockPath));

    IniFile(path).WriteString("Common", "CrType", "1");
    EXPECT_EQ(ReadBytes(path), "[main]\r\nlang=Deutsch\r\n[Common]\r\nCrType=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

// A folder whose name is no text of the locale (made under another code page) still takes the
// file and its lock.
TEST(IniFile, WriteIntoAFolderNamedInAnotherCodePage) {
    TempFolder folder;
    // The single byte \xE9 is no valid UTF-8, so a path that passes through text conversion on the
    // way could come out as another folder.
    const std::string inner = folder / "Programme caf\xE9/";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    IniFile ini(inner + "settings.ini");
    // The text is split because the letter a after \xE7 would be read as one more hexadecimal
    // digit.
    ini.WriteString("main", "lang",
                    "Fran\xE7"
                    "ais");
    EXPECT_EQ(ReadBytes(inner + "settings.ini"),
              "[main]\r\nlang=Fran\xE7"
              "ais\r\n");
    EXPECT_EQ(EntriesIn(inner), 1);
}

// A batch begun from the file is laid over the file as it stands at the commit, not over what was
// read at the beginning.
TEST(IniFile, CommitKeepsWhatAnotherWriterWroteDuringTheBatch) {
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    WriteBytes(path, "[Common]\r\nCrType=0\r\n");
    IniFile window(path);
    window.BeginBatch();
    window.WriteString("Common", "CrType", "2");
    window.WriteString("TagsToSkip", "st1", "<pre>");
    // Comes between BeginBatch and CommitBatch and goes straight to disk, where the open batch has
    // not seen it.
    IniFile(path).WriteString("common", "DefExpressFolder", "/home/u/");
    // CrType changes from 0 to 2 in its place, DefExpressFolder stays after it, and the new
    // section goes to the end.
    window.CommitBatch();
    EXPECT_EQ(ReadBytes(path),
              "[Common]\r\nCrType=2\r\nDefExpressFolder=/home/u/\r\n[TagsToSkip]\r\nst1=<pre>\r\n");
}

// ---- the cut of a long value -----------------------------------------------------------------

TEST(IniFile, LongValueIsCutAtTheLastWholeCharacter) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    // The 2047th byte is the first half of a two-byte character.
    const std::string value = std::string(2046, 'a') + "\xC3\xA9zz";
    WriteBytes(path, "[s]\r\nk=" + value + "\r\nraw=" + std::string(2046, 'b') + "\xE9\xE9\r\n");
    // The codeset is shared by the whole process: the reader is not handed it, yet its cut depends
    // on it.
    SetScreenCodeset("UTF-8");
    EXPECT_EQ(IniFile(path).ReadString("s", "k", ""), std::string(2046, 'a'));
    // These bytes form no UTF-8 character, so there is nothing to keep whole and the cut falls at
    // 2047 bytes as usual.
    EXPECT_EQ(IniSnapshot(path).ReadString("s", "raw", ""), std::string(2046, 'b') + "\xE9");
    // A long default is cut by the same rule as a value from the file.
    EXPECT_EQ(IniFile(path).ReadString("s", "none", value), std::string(2046, 'a'));
    SetScreenCodeset("ISO-8859-1");  // one byte, one character
    // The same file now gives one byte more, the \xC3, which is a full character in this codeset.
    EXPECT_EQ(IniFile(path).ReadString("s", "k", ""), value.substr(0, 2047));
    SetScreenCodeset("");
}

// ---- batches ---------------------------------------------------------------------------------

TEST(IniFile, BatchWritesOnceAtCommit) {
    TempFolder folder;
    const std::string path = folder / "site.qvmp";
    WriteBytes(path, "[Common]\r\nver=1\r\nold=1\r\n");
    IniFile ini(path);
    // With true the batch starts empty and replaces the file, so old=1 is not in the result
    // although no call removed it.
    ini.BeginBatch(true);
    ini.WriteString("Common", "ver", "1");
    ini.WriteInteger("Files", "Count", 2);
    ini.WriteString("Files", "0", "a.htm");
    // Reads during the batch see its pending writes, while the check below shows the file still as
    // it was.
    EXPECT_EQ(ini.ReadString("Files", "0", ""), "a.htm");
    EXPECT_EQ(ReadBytes(path), "[Common]\r\nver=1\r\nold=1\r\n");
    ini.CommitBatch();
    EXPECT_FALSE(ini.InBatch());
    EXPECT_EQ(ReadBytes(path), "[Common]\r\nver=1\r\n[Files]\r\nCount=2\r\n0=a.htm\r\n");
}

// Begun from the file and then given up, so neither the changed key nor the new one may reach the
// disk.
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
    // After the discard the object reads from the file again.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=1\r\n");
}

TEST(IniFile, CopyDuringABatchHasItsOwnBatch) {
    TempFolder folder;
    IniFile ini(folder / "a.ini");
    ini.BeginBatch();
    ini.WriteString("s", "k", "1");
    // The copy takes over the open batch with its content, and from here on the two are separate.
    IniFile copy = ini;
    copy.WriteString("s", "k", "2");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    // Writes the copy's 2 to the file and ends the copy's batch; the original's stays open with
    // its own 1.
    copy.CommitBatch();
    EXPECT_TRUE(ini.InBatch());
    ini.DiscardBatch();
    // With its batch gone, the original reads the file and finds what the copy committed.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
}

// The folder Projects does not exist, so the commit has nowhere to put its file.
TEST(IniFile, FailedCommitRaisesAndEndsTheBatch) {
    TempFolder folder;
    const std::string path = folder / "Projects/site.qvmp";
    IniFile ini(path);
    ini.BeginBatch(true);
    ini.WriteString("Common", "ver", "1");
    EXPECT_THROW(ini.CommitBatch(), Error);
    // The batch ends even though the commit failed, so later writes are not gathered in it
    // unnoticed.
    EXPECT_FALSE(ini.InBatch());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A large batch must keep the first and the last key and the full count.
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
    // Exactly 5000 means that no key was lost and none was entered twice.
    EXPECT_EQ(reader.ReadSection("Files").size(), 5000u);
}

}  // namespace
}  // namespace veil::platform
