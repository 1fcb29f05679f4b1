// The settings file: defaults without a file, reading its rules, writing at a close, the stop at
// a width or speed that does not convert, an unwritable file, and the "Save settings" twins.

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidgetItem>

#include "app/settings.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

using platform::IniFile;

// These are the object names of the option boxes, used to look the widgets up. check_SaveOptions
// is not among them, because its state is not kept in the settings file and has tests of its own.
const char* const kAllBoxes[] = {
    "check_encHEAD",   "check_DisCache", "check_DisRobots", "check_Revisit",   "check_Expired",
    "check_DisRMouse", "check_DisOff",   "check_Copy",      "check_200",       "check_KillFrames",
    "check_sign",      "check_skip128",  "check_IE6IT",     "check_disSelect", "check_disPrint",
    "check_status",    "check_scr"};

// The helpers look widgets up by name at each call instead of keeping pointers, so they also work
// after a test has started the window a second time.
class SettingsTest : public FrameTest {
  protected:
    bool Checked(const char* name) { return Find<QCheckBox>(name)->isChecked(); }
    std::string Text(const char* name) { return Find<QLineEdit>(name)->text().toStdString(); }
    TStringGrid& Grid() { return *Find<TStringGrid>("tagsList"); }
    // Started, the start-up timer fired (no unsaved-project question at the close).
    void StartQuiet() {
        Start();
        FireStartupTimer();
    }
    // The records are searched from the newest backwards and other kinds of boxes are passed over,
    // so a question recorded near the error does not get in the way. If there was no error, the
    // returned text makes the failed comparison easy to read.
    std::string LastError() {
        for (auto it = boxes_.Records().rbegin(); it != boxes_.Records().rend(); ++it) {
            if (it->kind == platform::AnsweringMessageBoxes::Kind::error) {
                return it->text;
            }
        }
        return "(no error box)";
    }
};

TEST_F(SettingsTest, NoFileGivesTheReadDefaults) {
    StartQuiet();
    EXPECT_TRUE(Find<QRadioButton>("radio_emailsonly")->isChecked());
    for (const char* name : kAllBoxes) {
        // Four boxes are ticked by default; the other thirteen have to be clear.
        const bool ticked =
            std::string(name) == "check_DisCache" || std::string(name) == "check_DisOff" ||
            std::string(name) == "check_sign" || std::string(name) == "check_skip128";
        EXPECT_EQ(Checked(name), ticked) << name;
    }
    for (const char* name : {"edit_RMouse", "edit_DisOff", "edit_Copy", "edit_200"}) {
        EXPECT_EQ(Text(name), "") << name;
    }
    EXPECT_EQ(Text("edit_status"), "Type here a text for the status bar");
    EXPECT_EQ(Text("edit_width"), "100");
    EXPECT_EQ(Text("edit_speed"), "100");
    // The table has 21 rows for tags, counted from 1, with the start tag in column 0 and the end
    // tag in column 1.
    for (int row = 1; row <= 21; ++row) {
        EXPECT_EQ(Grid().Cell(0, row), "") << row;
        EXPECT_EQ(Grid().Cell(1, row), "") << row;
    }
    EXPECT_TRUE(Form().UseNPW());
    EXPECT_FALSE(std::ifstream(SettingsPath()).good());  // reading creates nothing
}

// One line of settings, the control it affects and the state expected of it. Each case starts from
// its own file, so all other options are at their defaults.
struct ReadCase {
    const char* file;
    const char* control;
    bool checked;
};

// GoogleTest finds this function by argument lookup and uses it to describe a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.control << " from " << c.file;
}

// SettingsTest already brings the test base class with it, so only the parameter interface is
// added here.
class SettingsReadTest : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ValueReadUnderTheFilesRules) {
    WriteFile(SettingsPath(), GetParam().file);
    StartQuiet();
    // Find needs the exact widget type, and the prefix of the name tells radio buttons from check
    // boxes.
    if (std::string(GetParam().control).rfind("radio_", 0) == 0) {
        EXPECT_EQ(Find<QRadioButton>(GetParam().control)->isChecked(), GetParam().checked);
    } else {
        EXPECT_EQ(Checked(GetParam().control), GetParam().checked);
    }
}

// An empty type counts as a missing one and gives the default radio. A word in place of a number
// keeps the default of its box, so DisCache=yes stays ticked. Any number except 0 ticks, as with
// 2, and $1 is read as hexadecimal. Section and key names are matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    ::testing::Values(
        // An unknown protection type leaves the radio the window was created with.
        ReadCase{"[Common]\r\nCrType=7\r\n", "radio_hole", true},
        ReadCase{"[Common]\r\nCrType=-1\r\n", "radio_hole", true},
        ReadCase{"[Common]\r\nCrType=0x2\r\n", "radio_hole", true},
        ReadCase{"[Common]\r\nCrType=1\r\n", "radio_hrefs", true},
        ReadCase{"[Common]\r\nCrType=\r\n", "radio_emailsonly", true},
        ReadCase{"[Common]\r\nDisCache=yes\r\n", "check_DisCache", true},
        ReadCase{"[Common]\r\nDisCache=0\r\n", "check_DisCache", false},
        ReadCase{"[Common]\r\nKillFrames=2\r\n", "check_KillFrames", true},
        ReadCase{"[Common]\r\nsign=0\r\n", "check_sign", false},
        ReadCase{"[COMMON]\r\nSTBAR=1\r\n", "check_status", true},
        ReadCase{"[common]\r\nstBarScr=$1\r\n", "check_scr", true}));

// The two fields are loaded as text without conversion, so abc reaches the window unchanged.
// Blanks around a value are dropped but its leading zero stays, so 07 is not turned into 7.
TEST_F(SettingsTest, WidthAndSpeedAreReadAsTheyStand) {
    WriteFile(SettingsPath(), "[Common]\r\nstBarWidth=abc\r\nstBarSpeed= 07 \r\nuseNPW=0\r\n");
    StartQuiet();
    EXPECT_EQ(Text("edit_width"), "abc");
    EXPECT_EQ(Text("edit_speed"), "07");
    EXPECT_FALSE(Form().UseNPW());
}

TEST_F(SettingsTest, WrittenAtACloseAndReadBackAtTheNextStart) {
    StartQuiet();
    Find<QRadioButton>("radio_hrefs")->setChecked(true);
    Tick("check_IE6IT", true);
    Tick("check_sign", false);
    Type("edit_Copy", QStringLiteral("(c) Example"));
    // The dollar sign marks a hexadecimal number: $10 is 16, and 16 is what the file and the next
    // start show. The conversion happens at the write, not while typing.
    Type("edit_width", QStringLiteral("$10"));
    Type("edit_speed", QStringLiteral("-5"));
    // item takes the row first, counted from 0 without the heading, while SetCell and Cell take
    // the column first and count rows from 1. So item(0, 0) is the same place as Cell(0, 1).
    Grid().item(0, 0)->setText(QStringLiteral("<h1"));  // as the user types into row 1
    Grid().item(0, 1)->setText(QStringLiteral("</h1>"));
    Grid().SetCell(0, 21, "<x");
    Grid().SetCell(1, 21, "</x>");
    // The edits have marked the project as changed. Firing the start-up timer again clears that,
    // so the close asks nothing and no answer has to be queued.
    FireStartupTimer();
    ASSERT_TRUE(CloseWindow());

    // The file is read from disk by a separate object, so the check does not depend on anything
    // the window still holds.
    const IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadString("Common", "CrType", ""), "1");
    EXPECT_EQ(ini.ReadString("Common", "stBarWidth", ""), "16");
    EXPECT_EQ(ini.ReadString("Common", "useNPW", ""), "1");
    EXPECT_EQ(ini.ReadString("TagsToSkip", "st1", ""), "<h1");
    EXPECT_EQ(ini.ReadString("TagsToSkip", "en21", ""), "</x>");

    // The second start has to take its values from the file, which shows that what was written can
    // also be read.
    StartQuiet();
    EXPECT_TRUE(Find<QRadioButton>("radio_hrefs")->isChecked());
    EXPECT_TRUE(Checked("check_IE6IT"));
    EXPECT_FALSE(Checked("check_sign"));
    EXPECT_EQ(Text("edit_Copy"), "(c) Example");
    EXPECT_EQ(Text("edit_width"), "16");
    EXPECT_EQ(Text("edit_speed"), "-5");
    EXPECT_EQ(Grid().Cell(0, 1), "<h1");
    EXPECT_EQ(Grid().Cell(1, 1), "</h1>");
    EXPECT_EQ(Grid().Cell(0, 21), "<x");
    EXPECT_EQ(Grid().Cell(1, 21), "</x>");
}

TEST_F(SettingsTest, AFileWithOnlyTheLanguageGetsBothSectionsBehindIt) {
    WriteFile(SettingsPath(), "[main]\r\nlang=Deutsch\r\n");
    StartQuiet();
    ASSERT_TRUE(CloseWindow());
    const IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"main", "Common", "TagsToSkip"}));
    std::vector<std::string> common;
    // The expected keys come from the option table itself, filtered by the settings flag, so their
    // order in the file must be the order of the table.
    for (const OptionKey& k : kOptionKeys) {
        if ((k.files & kInSettings) != 0) {
            common.emplace_back(k.key);
        }
    }
    // The number is fixed separately, so a key lost from the table is noticed even though both
    // lists would still agree. It fits the controls: 1 protection type, 17 boxes, 7 text fields
    // and useNPW.
    EXPECT_EQ(common.size(), 26u);
    EXPECT_EQ(ini.ReadSection("Common"), common);
    std::vector<std::string> tags;
    // Start and end tags alternate row by row, and empty rows are written too, which gives 42
    // keys.
    for (int row = 1; row <= 21; ++row) {
        tags.push_back("st" + std::to_string(row));
        tags.push_back("en" + std::to_string(row));
    }
    EXPECT_EQ(ini.ReadSection("TagsToSkip"), tags);
    EXPECT_EQ(ini.ReadString("main", "lang", ""), "Deutsch");
}

TEST_F(SettingsTest, OtherKeysKeepTheirValuesAndPlaces) {
    WriteFile(SettingsPath(),
              "[main]\r\nlang=\r\n[common]\r\nDefExpressFolder=/in/\r\nDefPasswordFolder=/pw/\r\n");
    StartQuiet();
    ASSERT_TRUE(CloseWindow());
    const IniFile ini(SettingsPath());
    // The existing section in small letters is reused under its own spelling; a second one named
    // Common would leave the settings split in two.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"main", "common", "TagsToSkip"}));
    const std::vector<std::string> keys = ini.ReadSection("Common");
    // The 2 keys that were there keep the front places, and the 26 options follow behind them.
    ASSERT_EQ(keys.size(), 28u);
    EXPECT_EQ(keys[0], "DefExpressFolder");
    EXPECT_EQ(keys[1], "DefPasswordFolder");
    EXPECT_EQ(keys[2], "CrType");
    EXPECT_EQ(ini.ReadString("common", "DefExpressFolder", ""), "/in/");
    EXPECT_EQ(ini.ReadString("common", "DefPasswordFolder", ""), "/pw/");
}

TEST_F(SettingsTest, AWidthThatIsNoNumberStopsTheWriteAndKeepsTheWindowOpen) {
    WriteFile(SettingsPath(), "[Common]\r\nstBarText=old\r\nstBarWidth=abc\r\nstBarSpeed=7\r\n");
    StartQuiet();
    Type("edit_status", QStringLiteral("new"));
    // This clears the changed mark left by the edit, so the close goes straight to writing the
    // settings.
    FireStartupTimer();
    // The options are written one after another, and the conversion error cuts the sequence off.
    // What came before the width is already in the file, what comes after it is untouched, and the
    // window stays open so that the value can be corrected.
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(LastError(), "'abc' is not a valid integer value.");
    {
        const IniFile ini(SettingsPath());
        EXPECT_EQ(ini.ReadString("Common", "stBarText", ""), "new");  // written before the stop
        EXPECT_EQ(ini.ReadString("Common", "CrType", "none"), "0");
        EXPECT_EQ(ini.ReadString("Common", "stBarWidth", ""), "abc");
        EXPECT_EQ(ini.ReadString("Common", "stBarSpeed", ""), "7");
        // This key and the tag section come after the width in the writing order, so they were
        // never reached and do not exist.
        EXPECT_FALSE(ini.ValueExists("Common", "useNPW"));
        EXPECT_FALSE(ini.SectionExists("TagsToSkip"));
    }

    // An empty speed fails the same way, after the width has been written.
    Type("edit_width", QStringLiteral("5"));
    Type("edit_speed", QString());
    boxes_.QueueAnswer(platform::mrNo);  // the project changed: the question comes first
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(LastError(), "'' is not a valid integer value.");
    // The width is converted and stored before the speed is looked at, so the 5 stays although the
    // close failed again.
    EXPECT_EQ(IniFile(SettingsPath()).ReadString("Common", "stBarWidth", ""), "5");

    // Without saving the window closes and the file stays as it was.
    const std::string before = ReadFile(SettingsPath());
    Tick("check_SaveOptions", false);
    // The project still counts as changed after the refused close, so the question comes again and
    // needs another answer.
    boxes_.QueueAnswer(platform::mrNo);
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(SettingsPath()), before);
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenCancelsTheClose) {
    // Root may write anywhere; a file where the program folder should be stops every write.
    WriteFile(Folder() + "notafolder", "");
    // The path to the settings now leads through a regular file, which the system refuses for
    // every user. Reading from there counts as having no file, so the start still succeeds.
    platform::SetProgramFolder(Folder() + "notafolder/");
    StartQuiet();
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(LastError(),
              "Unable to write to " + Folder() + "notafolder/settings.ini\nNot a directory.");
    // With saving switched off no write is tried, so the user has a way out of a window that could
    // not be closed.
    Tick("check_SaveOptions", false);
    EXPECT_TRUE(CloseWindow());
}

TEST_F(SettingsTest, ACloseWithoutSavingLeavesTheFileAndTheNextStartSavesAgain) {
    const std::string file = "[Common]\r\nCrType=1\r\n";
    WriteFile(SettingsPath(), file);
    StartQuiet();
    Tick("check_SaveOptions", false);
    EXPECT_FALSE(Item("Saveoptionsbeforequit1")->isChecked());
    // The changed option must not reach the file; without a change the comparison below could not
    // tell a skipped write from a harmless one.
    Find<QRadioButton>("radio_hole")->setChecked(true);
    FireStartupTimer();
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(SettingsPath()), file);
    StartQuiet();
    // The choice not to save is itself not saved: each start ticks the box and the menu item
    // again.
    EXPECT_TRUE(Checked("check_SaveOptions"));
    EXPECT_TRUE(Item("Saveoptionsbeforequit1")->isChecked());
}

TEST_F(SettingsTest, TheMenuItemAndTheBoxFollowEachOther) {
    StartQuiet();
    // The item starts out ticked, so one trigger clears both it and the box, and the pair of
    // triggers further down ends where it began.
    Trigger("Saveoptionsbeforequit1");
    EXPECT_FALSE(Item("Saveoptionsbeforequit1")->isChecked());
    EXPECT_FALSE(Checked("check_SaveOptions"));
    Tick("check_SaveOptions", true);
    EXPECT_TRUE(Item("Saveoptionsbeforequit1")->isChecked());
    Trigger("Saveoptionsbeforequit1");
    Trigger("Saveoptionsbeforequit1");
    EXPECT_TRUE(Item("Saveoptionsbeforequit1")->isChecked());
    EXPECT_TRUE(Checked("check_SaveOptions"));
    EXPECT_TRUE(Form().ProjectSaved());  // the box marks nothing
}

TEST_F(SettingsTest, UseNpwIsWrittenBackAsItWasRead) {
    WriteFile(SettingsPath(), "[Common]\r\nuseNPW=0\r\n");
    // No step of the test touches the value, so writing the default of 1 in place of the 0 that
    // was read would be caught here.
    StartQuiet();
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(IniFile(SettingsPath()).ReadString("Common", "useNPW", ""), "0");
}

// Texts made in another code page (a settings file from Windows) keep their bytes through the
// window: shown in a readable form, edited, saved.
TEST_F(SettingsTest, EightBitBytesSurviveShowingEditingAndSaving) {
    // Under UTF-8 the single bytes A9 and E9 are not valid text, so they cannot simply be decoded
    // for display and need a form that can be turned back.
    platform::SetScreenCodeset("UTF-8");
    WriteFile(SettingsPath(),
              "[Common]\r\nCopyStr=\xA9 2004\r\nRMouseStr=caf\xE9\r\n"
              "[TagsToSkip]\r\nst1=<\xE9>\r\n");
    StartQuiet();
    auto* copy = Find<QLineEdit>("edit_Copy");
    // An undecodable byte is shown as its two hexadecimal digits between angle brackets, so byte
    // A9 appears as A9 in brackets and the rest of the text is unchanged.
    EXPECT_EQ(copy->text(), QString::fromUtf8("\u27E8A9\u27E9 2004"));
    EXPECT_EQ(Find<QLineEdit>("edit_RMouse")->text(), QString::fromUtf8("caf\u27E8E9\u27E9"));
    // Cell returns the bytes themselves, not the form shown on the screen.
    EXPECT_EQ(Grid().Cell(0, 1), "<\xE9>");
    // The text goes back into the field with the bracketed form in it, as it would after a user
    // typed at the end. Saving has to turn that form into the single byte again.
    copy->setText(copy->text() + " Garden Club");
    Find<QLineEdit>("edit_status")->setText("Welcome");
    boxes_.QueueAnswer(platform::mrNo);  // the edits are no project to save
    ASSERT_TRUE(CloseWindow());
    const std::string file = ReadFile(SettingsPath());
    // The line ends belong to the searched text, so the whole line has to match and nothing may
    // stand before or after the value.
    EXPECT_NE(file.find("\r\nCopyStr=\xA9 2004 Garden Club\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nRMouseStr=caf\xE9\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nst1=<\xE9>\r\n"), std::string::npos);
    // These three bytes are the UTF-8 replacement character, which would stand in the file if a
    // byte had been lost in decoding.
    EXPECT_EQ(file.find("\xEF\xBF\xBD"), std::string::npos);
    // The codeset is set outside the window and would outlast this test, so it is put back for
    // those that follow.
    platform::SetScreenCodeset("");
}

TEST_F(SettingsTest, ReadOnlySettingsFileCancelsTheCloseAndStaysByteForByte) {
    // Permission bits do not hold back root, so the write would succeed and the test would fail
    // for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    const std::string file = "[Common]\r\nCrType=1\r\n";
    WriteFile(SettingsPath(), file);
    ASSERT_EQ(chmod(SettingsPath().c_str(), 0444), 0);
    StartQuiet();
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(LastError(), "Unable to write to " + SettingsPath() + "\nPermission denied.");
    // The refused write must not have emptied or shortened the file on its way to the error.
    EXPECT_EQ(ReadFile(SettingsPath()), file);
    Tick("check_SaveOptions", false);
    EXPECT_TRUE(CloseWindow());
}

// A FIFO as settings file: start-up reads the defaults and the close refuses to write, neither
// waits for a writer. Should it hang, the alarm ends the test program, so the test fails.
TEST_F(SettingsTest, FifoAsSettingsFileReadsAsMissingAndIsNotWritten) {
    // Opening a FIFO for reading normally waits until some process opens it for writing, and no
    // one does so here.
    ASSERT_EQ(mkfifo(SettingsPath().c_str(), 0600), 0);
    alarm(120);
    StartQuiet();
    // This box is ticked by default, so it shows that the start went on with the defaults.
    EXPECT_TRUE(Checked("check_DisCache"));
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(LastError(), "Unable to write to " + SettingsPath() + "\nInvalid argument.");
    Tick("check_SaveOptions", false);
    EXPECT_TRUE(CloseWindow());
    // The pending alarm is cancelled; otherwise it would end the test program during some later
    // test.
    alarm(0);
}

}  // namespace
}  // namespace veil::app::testing
