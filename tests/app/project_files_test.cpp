// Project files: the keys and their order, a project opened from elsewhere and saved into the
// Projects folder, the reading rules, the entries as stored (and marked where the run cannot use
// them), the name rules of both directions, saves that fail and leave the old file whole, and the
// unsaved-project question of the three callers.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/fileList.h"
#include "app/newWiz.h"
#include "app/projectFile.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"
#include "platform/error_box.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

using platform::IniFile;

// Drives the real main window through a frame fixture: tests write project files into a temporary
// tree, load and save them by menu item or form call, and compare the controls, the recorded
// message boxes and the bytes on disk. Settings and language files have to be on disk before the
// window starts. Answers for file dialogs and message boxes are queued before the command that
// will ask for them, and their records are read afterwards. Loading takes a path from anywhere,
// while saving writes to the Projects folder under the project's name, and the name rules link the
// two directions.
class ProjectTest : public FrameTest {
  protected:
    // The settings go to disk after the base set-up and before any test calls Start. A test that
    // needs other settings, such as a language, writes the file again before it starts the window.
    void SetUp() override {
        FrameTest::SetUp();
        // The wizard stays closed at start-up.
        WriteFile(SettingsPath(), "[Common]\r\nuseNPW=0\r\n");
    }
    // Fires the start-up timer at once, so the test begins after start-up is over. Tests that look
    // at the state between the two steps call Start themselves.
    void StartQuiet(std::vector<std::string> arguments = {}) {
        Start(std::move(arguments));
        FireStartupTimer();
    }
    // Ends in a slash, so a file name can be appended directly. The folder given to the open
    // dialog has no such slash.
    std::string ProjectsFolder() const { return Folder() + "Projects/"; }
    // Not part of SetUp, because some tests need the folder to be absent or a plain file to stand
    // in its place.
    void MakeProjectsFolder() const { QDir().mkpath(QString::fromStdString(ProjectsFolder())); }
    // A file in a folder of its own, away from the Projects folder.
    std::string WriteElsewhere(const std::string& name, const std::string& bytes) const {
        // Succeeds when the folder is already there, so a test can call this in a loop. Loops that
        // reuse one name rely on the new bytes replacing the old.
        QDir().mkpath(QString::fromStdString(Folder() + "work"));
        const std::string path = Folder() + "work/" + name;
        WriteFile(path, bytes);
        return path;
    }
    std::string Text(const char* name) { return Find<QLineEdit>(name)->text().toStdString(); }
    bool Checked(const char* name) { return Find<QCheckBox>(name)->isChecked(); }
    std::vector<std::string> Entries() { return FileEntries(*Find<QListWidget>("fileList")); }
    // Walks the records from newest to oldest and stops at the first error box, so questions shown
    // later are passed over. An empty result means no error was shown.
    std::string LastError() {
        for (auto it = boxes_.Records().rbegin(); it != boxes_.Records().rend(); ++it) {
            if (it->kind == platform::AnsweringMessageBoxes::Kind::error) {
                return it->text;
            }
        }
        return "";
    }
};

// Holds only some of the keys, so the rest show their read defaults. A save writes the full key
// set, 28 in Common alone, so a file that still equals this text byte for byte was not written by
// a save. The tag pairs sit in rows 1 and 21, the two ends of the saved range.
const char* const kSiteProject =
    "[Common]\r\nver=1\r\nSiteRoot=/home/u/site\r\nFolderToSave=/home/u/site___protected\r\n"
    "CrType=2\r\nis200=1\r\n200=abc\r\nstBarWidth=40\r\n\r\n"
    "[TagsToSkip]\r\nst1=<h1\r\nen1=</h1>\r\nst21=<x\r\nen21=</x>\r\n"
    "[Files]\r\nCount=2\r\n0=index.htm\r\n1=news/a.htm\r\n";

// Save goes by the project's name and not by the path it was opened from: work/site.qvmp gives the
// name "site", which is then written as Projects/site.qvmp.
TEST_F(ProjectTest, OpenedFromAnotherFolderAndSavedIntoProjects) {
    const std::string elsewhere = WriteElsewhere("site.qvmp", kSiteProject);
    StartQuiet();
    MakeProjectsFolder();
    // The answer has to be waiting before the command runs, because the dialog is asked for inside
    // Trigger.
    dialogs_.QueueFile(elsewhere);
    Trigger("Openfileslist1");
    // An assertion that ends the test, since the next line indexes the first request.
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    const platform::FilePicker& open = dialogs_.Requests()[0];
    EXPECT_EQ(open.kind, platform::PickerKind::openFile);
    EXPECT_EQ(open.title, "Open project");
    EXPECT_EQ(open.folder, Folder() + "Projects");
    EXPECT_FALSE(open.mustExist);
    EXPECT_TRUE(open.defaultExtension.empty());
    ASSERT_EQ(open.filters.size(), 2u);
    EXPECT_EQ(open.filters[0].caption, "Veilmark Projects (*.qvmp)");
    EXPECT_EQ(open.filters[0].patterns, "*.qvmp");
    EXPECT_EQ(open.filters[1].caption, "All files (*.*)");
    EXPECT_EQ(open.filters[1].patterns, "*.*");
    EXPECT_EQ(Form().ProjectName(), "site");
    EXPECT_TRUE(Form().ProjectSaved());
    // Copy text is not in the opened file, so finding it in the saved one proves that the window's
    // state was written and not a copy of the source.
    Type("edit_Copy", QStringLiteral("(c) me"));
    EXPECT_FALSE(Form().ProjectSaved());
    Trigger("Savefileslist1");
    EXPECT_TRUE(Form().ProjectSaved());
    EXPECT_EQ(ReadFile(elsewhere), kSiteProject);  // the file it came from is not touched

    const std::string saved = ProjectsFolder() + "site.qvmp";
    const IniFile ini(saved);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Common", "TagsToSkip", "Files"}));
    const std::vector<std::string> common = {
        "ver",       "SiteRoot",  "FolderToSave", "CrType",    "CrHEAD",    "DisCache",
        "DisRobots", "Revisit",   "Expired",      "DisRMouse", "RMouseStr", "DisOff",
        "DisOffStr", "Copy",      "CopyStr",      "is200",     "200",       "KillFrames",
        "sign",      "skip128",   "IE6IT",        "disSel",    "disPrint",  "stBar",
        "stBarScr",  "stBarText", "stBarWidth",   "stBarSpeed"};
    // Compares whole lists, so the order of the keys is checked as well as their presence.
    EXPECT_EQ(ini.ReadSection("Common"), common);
    // 21 rows with a start key and an end key each make 42, whether or not the row holds text.
    EXPECT_EQ(ini.ReadSection("TagsToSkip").size(), 42u);
    EXPECT_EQ(ini.ReadSection("TagsToSkip").front(), "st1");
    EXPECT_EQ(ini.ReadSection("TagsToSkip").back(), "en21");
    EXPECT_EQ(ini.ReadSection("Files"), (std::vector<std::string>{"Count", "0", "1"}));
    EXPECT_EQ(ini.ReadString("Common", "ver", ""), "1");
    EXPECT_EQ(ini.ReadString("Common", "SiteRoot", ""), "/home/u/site");
    EXPECT_EQ(ini.ReadString("Common", "CrType", ""), "2");
    EXPECT_EQ(ini.ReadString("Common", "is200", ""), "1");
    EXPECT_EQ(ini.ReadString("Common", "200", ""), "abc");
    EXPECT_EQ(ini.ReadString("Common", "CopyStr", ""), "(c) me");
    EXPECT_EQ(ini.ReadString("Common", "stBarWidth", ""), "40");
    EXPECT_EQ(ini.ReadString("TagsToSkip", "en21", ""), "</x>");
    EXPECT_EQ(ini.ReadString("Files", "1", ""), "news/a.htm");
    // Looks at raw bytes, since reading through IniFile would not show the line ends. "[Common]"
    // and its line end take 10 bytes, "ver=1" takes 5 and the carriage return is the 16th.
    EXPECT_EQ(ReadFile(saved).substr(0, 16), "[Common]\r\nver=1\r");

    // Opening the saved file gives the same project again.
    Type("edit_200", QStringLiteral("changed"));
    Form().LoadProject(saved);
    EXPECT_EQ(Text("edit_200"), "abc");
    EXPECT_TRUE(Checked("check_200"));
    EXPECT_EQ(Text("edit_Copy"), "(c) me");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"index.htm", "news/a.htm"}));
}

TEST_F(ProjectTest, LoadingFillsTheWindowAndEnablesTheProjectCommands) {
    const std::string path = WriteElsewhere("site.qvmp", kSiteProject);
    StartQuiet();
    // Leaves the first page, so that the later check of the current page shows that loading
    // brought it back.
    Find<QTabWidget>("PageControl1")->setCurrentIndex(3);
    // The same commands are checked again after loading; without this the later check could pass
    // on items that were enabled all along.
    for (const char* name : {"Savefileslist1", "Saveprojectas1", "Addafile1", "Encrypt1"}) {
        EXPECT_FALSE(Item(name)->isEnabled()) << name;
    }
    Form().LoadProject(path);
    EXPECT_EQ(Text("edit_SiteRoot"), "/home/u/site");
    EXPECT_EQ(Text("edit_FolderToSave"), "/home/u/site___protected");
    // CrType=2 in the file selects this radio button.
    EXPECT_TRUE(Find<QRadioButton>("radio_hole")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("check_encHEAD")->isEnabled());  // the change handler ran
    // Read defaults of the project file: selection and printing blocked.
    EXPECT_TRUE(Checked("check_disSelect"));
    EXPECT_TRUE(Checked("check_disPrint"));
    EXPECT_TRUE(Checked("check_sign"));
    // The file has no key for the status text or the speed, so both come from the read defaults.
    EXPECT_EQ(Text("edit_status"), "Type here a text for the status bar");
    EXPECT_EQ(Text("edit_speed"), "100");
    // Cells are addressed by column and then row: column 0 holds start tags and column 1 end tags.
    // Row 2 has no keys in the file and so reads as empty.
    EXPECT_EQ(Find<TStringGrid>("tagsList")->Cell(0, 1), "<h1");
    EXPECT_EQ(Find<TStringGrid>("tagsList")->Cell(1, 2), "");
    EXPECT_EQ(Find<TStringGrid>("tagsList")->Cell(0, 21), "<x");
    for (const char* name : {"Savefileslist1", "Saveprojectas1", "Addafile1", "Addafolder1",
                             "Encrypt1", "Restoreall1", "Clearresultslist1"}) {
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(Find<QPushButton>("Button3")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("Button13")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("SpeedButton2")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("edit_FolderToSave")->isEnabled());
    // Compared by object name, so the check does not depend on the order of the tabs.
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName().toStdString(),
              "TabSheet1");
    EXPECT_EQ(Form().windowTitle().toStdString(), "site - Quorvane Veilmark Pro");
    EXPECT_EQ(platform::ApplicationTitle(), "site - Quorvane Veilmark Pro");
    EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(ProjectTest, ReadingRulesOfTheProjectFile) {
    struct Case {
        const char* common;
        const char* control;
        bool checked;
    };
    const Case cases[] = {
        // Section and key names in other cases read the same.
        {"[COMMON]\r\nVER=1\r\nDISSEL=0\r\n", "check_disSelect", false},
        // The settings file's name of the option is not the project's.
        {"[Common]\r\nver=1\r\ndisSelect=0\r\n", "check_disSelect", true},
        {"[Common]\r\nver=\"1\"\r\nSTBAR=1\r\n", "check_status", true},
        {"[Common]\r\nver=1\r\nsign=no\r\n", "check_sign", true},  // no number: the default
        // The text without its box: the box stays unticked.
        {"[Common]\r\nver=1\r\n200=text\r\n", "check_200", false},
    };
    StartQuiet();
    // All cases load into the same window, so each load has to set the control afresh, also when
    // its key is missing. The first case unticks check_disSelect; the second has no disSel key,
    // and the box must return to its ticked default.
    for (const Case& c : cases) {
        const std::string path = WriteElsewhere("p.qvmp", c.common);
        Form().LoadProject(path);
        EXPECT_EQ(Checked(c.control), c.checked) << c.common;
    }
    // The last case left its box unticked, yet its text was still loaded into the field.
    EXPECT_EQ(Text("edit_200"), "text");
    EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(ProjectTest, AnUnknownProtectionTypeLeavesTheRadiosAndHexIsRead) {
    StartQuiet();
    // Picked by hand first, so that an untouched selection can be told from one the load made. The
    // value 7 belongs to no radio button.
    Find<QRadioButton>("radio_hole")->setChecked(true);
    Form().LoadProject(WriteElsewhere("p.qvmp", "[Common]\r\nver=1\r\nCrType=7\r\n"));
    EXPECT_TRUE(Find<QRadioButton>("radio_hole")->isChecked());
    // "0x1" is read as the number 1, the value of radio_hrefs. Were it taken as no number, the
    // selection would not move there.
    Form().LoadProject(WriteElsewhere("p.qvmp", "[Common]\r\nver=1\r\nCrType=0x1\r\n"));
    EXPECT_TRUE(Find<QRadioButton>("radio_hrefs")->isChecked());
}

TEST_F(ProjectTest, AMissingFileOrAnotherVersionLoadsNothing) {
    StartQuiet();
    // The work folder does not exist yet either, as nothing has been written to it at this point.
    const std::string missing = Folder() + "work/none.qvmp";
    Form().LoadProject(missing);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0], "The specified project file is not found:\n\n" + missing);

    // Three ways of not being version 1: another number, no ver key, and no sections at all. All
    // three give the same message.
    for (const char* bytes : {"[Common]\r\nver=2\r\nSiteRoot=/x\r\n", "[Common]\r\nSiteRoot=/x\r\n",
                              "<html>not a project</html>"}) {
        // Each pass counts its own boxes, so the ones from the pass before have to go.
        boxes_.Clear();
        Form().LoadProject(WriteElsewhere("other.qvmp", bytes));
        ASSERT_EQ(boxes_.Shown().size(), 1u) << bytes;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for the beginning of the text.
        EXPECT_EQ(boxes_.Shown()[0].rfind("Incorrect project version. May be this project was made "
                                          "with newer Veilmark Pro.\n\n",
                                          0),
                  0u);
        EXPECT_NE(boxes_.Shown()[0].find("https://veilmark.quorvane.example/"), std::string::npos);
        // The first two files do carry a SiteRoot, so an empty field shows that the version is
        // checked before the window is filled.
        EXPECT_EQ(Text("edit_SiteRoot"), "");
    }
    // A refused file also leaves the name and the commands as they were without a project.
    EXPECT_EQ(Form().ProjectName(), "Untitled");
    EXPECT_FALSE(Item("Savefileslist1")->isEnabled());
}

// Count decides the length here: keys 0 and 1 are present, key 2 is not, and the gap becomes an
// entry with empty text instead of being dropped.
TEST_F(ProjectTest, ACountOfThreeWithTwoKeysGivesAnEmptyThirdEntry) {
    StartQuiet();
    Form().LoadProject(WriteElsewhere(
        "p.qvmp", "[Common]\r\nver=1\r\n[Files]\r\nCount=3\r\n0=a.htm\r\n1=b.htm\r\n"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "b.htm", ""}));
}

// Count is the largest signed 32-bit value, so a loop up to it, or padding as with a small count,
// would flood the list. The keys that are present are taken instead, and key 2000000000 becomes
// the third entry, straight after key 1.
TEST_F(ProjectTest, AHugeCountReadsOnlyTheEntriesTheFileHolds) {
    StartQuiet();
    Form().LoadProject(
        WriteElsewhere("p.qvmp",
                       "[Common]\r\nver=1\r\n[Files]\r\nCount=2147483647\r\n0=a.htm\r\n1=b.htm\r\n"
                       "2000000000=far.htm\r\n"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "b.htm", "far.htm"}));
}

TEST_F(ProjectTest, OpeningReplacesTheListAndKeepsEntriesAsStored) {
    StartQuiet();
    // Fills the list with five entries first, so that any left over would show up in the
    // comparison after the second load.
    Form().LoadProject(WriteElsewhere(
        "five.qvmp",
        "[Common]\r\nver=1\r\n[Files]\r\nCount=5\r\n0=1\r\n1=2\r\n2=3\r\n3=4\r\n4=5\r\n"));
    ASSERT_EQ(Entries().size(), 5u);
    Form().LoadProject(
        WriteElsewhere("p.qvmp",
                       "[Common]\r\nver=1\r\n[Files]\r\nCount=9\r\n0=docs\\faq.htm\r\n1=a/b.htm\r\n"
                       "2=/etc/passwd\r\n3=../up.htm\r\n4=a/../../up.htm\r\n5=..x.htm\r\n"
                       "6=a/..\r\n7=\r\n8=Index.htm\r\n"));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"docs\\faq.htm", "a/b.htm", "/etc/passwd", "../up.htm",
                                        "a/../../up.htm", "..x.htm", "a/..", "", "Index.htm"}));
    // The entries the run cannot use stay, and are shown as such.
    const bool unusable[] = {false, false, true, true, true, false, true, true, false};
    auto* list = Find<QListWidget>("fileList");
    // Entry 0 is usable, so its colour serves as the reference for an unmarked row.
    const QColor normal = list->item(0)->foreground().color();
    for (int i = 0; i < list->count(); ++i) {
        const std::string entry = FileEntry(*list, i);
        // The rule itself and both signs of it in the list, tooltip and colour, have to agree for
        // every row.
        EXPECT_EQ(IsUsableEntry(entry), !unusable[i]) << entry;
        EXPECT_EQ(list->item(i)->toolTip().isEmpty(), !unusable[i]) << entry;
        EXPECT_EQ(list->item(i)->foreground().color() != normal, unusable[i]) << entry;
    }
}

TEST_F(ProjectTest, ACommandLineProjectIsOpenedAtStartUp) {
    const std::string path = WriteElsewhere("site.qvmp", kSiteProject);
    // Start without the timer, because the close below has to happen while start-up is still
    // pending.
    Start({path});
    EXPECT_EQ(Text("edit_SiteRoot"), "/home/u/site");
    EXPECT_EQ(Form().windowTitle().toStdString(), "site - Quorvane Veilmark Pro");
    // Before the timer a close asks about the project of the command line.
    boxes_.QueueAnswer(platform::mrYes);
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(boxes_.Shown().back(), "\"site\" is not saved. Do you want to save it?");
    FireStartupTimer();
    // Once the timer has fired, the project counts as saved without anything having been written,
    // so the question above belongs to the time before it.
    EXPECT_TRUE(Form().ProjectSaved());
    EXPECT_EQ(WizardsDismissed(), 0);
}

TEST_F(ProjectTest, ACommandLineProjectThatIsMissingStartsUntitled) {
    // The message comes up during Start itself; the timer is not needed for it.
    Start({Folder() + "none.qvmp"});
    EXPECT_EQ(boxes_.Shown(),
              std::vector<std::string>{"The specified project file is not found:\n\n" + Folder() +
                                       "none.qvmp"});
    EXPECT_EQ(Form().ProjectName(), "Untitled");
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(ProjectNames, SaveAsCutsFromTheFirstExtensionOpeningCutsFiveCharacters) {
    struct Case {
        const char* file;
        const char* saved;
        const char* opened;
    };
    const Case cases[] = {
        {"site.qvmp", "site", "site"},
        {"site.qvmp.old", "site", "site.qvm"},
        {"site.QVMP", "site.QVMP", "site.QVMP"},
        {"site", "site", "site"},
        {".qvmp", "", ""},
        {"a.qvmp.qvmp", "a", "a.qvmp"},
        {"My site.qvmp", "My site", "My site"},
    };
    // Opening drops the last five characters once the name holds a lower-case ".qvmp" anywhere,
    // while saving cuts where the first one begins. "site.qvmp.old" has 13 characters: saving
    // keeps the 4 before the extension, "site", and opening keeps the first 8, "site.qvm". Names
    // without it, "site.QVMP" among them, pass through both unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectNameFromSavedName(c.file), c.saved) << c.file;
        EXPECT_EQ(ProjectNameFromOpenedName(c.file), c.opened) << c.file;
    }
}

TEST_F(ProjectTest, SaveAsSiteQvmpOldInAnyFolderWritesProjectsSiteQvmp) {
    StartQuiet();
    MakeProjectsFolder();
    // The project comes from the work folder, yet the dialog below proposes a path in Projects,
    // built from the project's name.
    Form().LoadProject(WriteElsewhere("first.qvmp", kSiteProject));
    dialogs_.QueueFile(Folder() + "work/site.qvmp.old");
    Trigger("Saveprojectas1");
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    const platform::FilePicker& save = dialogs_.Requests()[0];
    EXPECT_EQ(save.kind, platform::PickerKind::saveFile);
    EXPECT_EQ(save.title, "Save project");
    EXPECT_EQ(save.fileName, Folder() + "Projects/first.qvmp");
    EXPECT_EQ(save.defaultExtension, "qvmp");
    EXPECT_TRUE(save.confirmOverwrite);
    EXPECT_EQ(save.filters.size(), 2u);

    EXPECT_EQ(Form().ProjectName(), "site");
    EXPECT_EQ(Form().windowTitle().toStdString(), "site - Quorvane Veilmark Pro");
    // Only the name is taken from the chosen path. Its folder and the ".old" ending are dropped,
    // so no file appears at the place that was picked.
    EXPECT_EQ(IniFile(ProjectsFolder() + "site.qvmp").ReadString("Common", "SiteRoot", ""),
              "/home/u/site");
    EXPECT_FALSE(platform::FileExists(Folder() + "work/site.qvmp.old"));
    EXPECT_TRUE(Form().ProjectSaved());

    // Cancelled: nothing changes.
    Type("edit_Copy", QStringLiteral("x"));
    // The edit before this makes the project unsaved, so a cancelled dialog that still saved would
    // be seen in the flag.
    dialogs_.QueueCancel();
    Trigger("Saveprojectas1");
    EXPECT_EQ(Form().ProjectName(), "site");
    EXPECT_FALSE(Form().ProjectSaved());
}

TEST_F(ProjectTest, OpenCancelledOrANameThatNamesNoFile) {
    StartQuiet();
    dialogs_.QueueCancel();
    Trigger("Openfileslist1");
    EXPECT_TRUE(boxes_.Records().empty());
    // No extension is typed and the open dialog adds none, so the path is looked for exactly as
    // given and the message repeats it without ".qvmp".
    dialogs_.QueueFile(Folder() + "Projects/typed");
    Trigger("Openfileslist1");
    EXPECT_EQ(boxes_.Shown(), std::vector<std::string>{"The specified project file is not "
                                                       "found:\n\n" +
                                                       Folder() + "Projects/typed"});
    EXPECT_EQ(Form().ProjectName(), "Untitled");
}

TEST_F(ProjectTest, OpeningSiteQvmpOldNamesTheProjectSiteQvm) {
    StartQuiet();
    MakeProjectsFolder();
    const std::string path = ProjectsFolder() + "site.qvmp.old";
    WriteFile(path, kSiteProject);
    Form().LoadProject(path);
    EXPECT_EQ(Form().ProjectName(), "site.qvm");
    Trigger("Savefileslist1");
    // Saving adds ".qvmp" to the name "site.qvm". The result differs from the path that was
    // opened, so the old file stays as it was.
    EXPECT_TRUE(platform::FileExists(ProjectsFolder() + "site.qvm.qvmp"));
    EXPECT_EQ(ReadFile(path), kSiteProject);
}

TEST_F(ProjectTest, AnEmptyNameSavesAsDotQvmp) {
    StartQuiet();
    MakeProjectsFolder();
    // The name consists of the extension alone, so cutting five characters leaves nothing. Saving
    // then adds the extension to an empty name.
    Form().LoadProject(WriteElsewhere(".qvmp", kSiteProject));
    EXPECT_EQ(Form().ProjectName(), "");
    Trigger("Savefileslist1");
    EXPECT_TRUE(platform::FileExists(ProjectsFolder() + ".qvmp"));
}

TEST_F(ProjectTest, TheWizardRefusesAProjectNameWithASlash) {
    StartQuiet();
    TnewForm& wizard = *App().newForm();
    wizard.Edit2->setText(QStringLiteral("/site"));
    wizard.Edit1->setText(QStringLiteral("../../elsewhere"));
    // exec does not return while the wizard is open, so the clicks are passed as a second function
    // that runs during the modal loop.
    RunModal([&] { wizard.exec(); },
             [&](QWidget&) {
                 wizard.Button2->click();
                 // Still on the first panel means that the step was refused. With the slashes
                 // gone, the same button leads to the second panel.
                 EXPECT_TRUE(wizard.Panel1->isVisible());
                 wizard.Edit1->setText(QStringLiteral("elsewhere"));
                 wizard.Button2->click();
                 EXPECT_TRUE(wizard.Panel2->isVisible());
             });
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(
        boxes_.Shown()[0].rfind("\"../../elsewhere\":\n\nA project name cannot hold \"/\"", 0), 0u);
}

// ---------------------------------------------------------------------------------------------
// Saves that fail leave the old file as it was

TEST_F(ProjectTest, AWidthThatIsNoNumberLeavesTheOldFileWhole) {
    StartQuiet();
    MakeProjectsFolder();
    const std::string path = ProjectsFolder() + "site.qvmp";
    WriteFile(path, kSiteProject);
    Form().LoadProject(path);
    // Each pass sets both fields to good numbers before spoiling one, so the message can only come
    // from the field under test.
    for (const char* edit : {"edit_width", "edit_speed"}) {
        Type("edit_width", QStringLiteral("40"));
        Type("edit_speed", QStringLiteral("100"));
        Type(edit, QStringLiteral("abc"));
        Trigger("Savefileslist1");
        EXPECT_EQ(LastError(), "'abc' is not a valid integer value.") << edit;
        EXPECT_EQ(ReadFile(path), kSiteProject) << edit;
        EXPECT_FALSE(Form().ProjectSaved()) << edit;
    }
    // Hidden files are listed too, so a half-written or temporary file left in the folder would
    // make this fail.
    EXPECT_EQ(QDir(QString::fromStdString(ProjectsFolder())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("site.qvmp")});
}

TEST_F(ProjectTest, AFileNameWithALineBreakIsNamedAndNothingIsWritten) {
    StartQuiet();
    MakeProjectsFolder();
    const std::string path = ProjectsFolder() + "site.qvmp";
    WriteFile(path, kSiteProject);
    Form().LoadProject(path);
    // Added straight to the list, because a line-based project file could not deliver such an
    // entry by loading.
    AppendFileEntry(*Find<QListWidget>("fileList"), "two\nlines.htm");
    Trigger("Savefileslist1");
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].rfind("\"two\nlines.htm\":\n\nA project file cannot keep", 0), 0u);
    EXPECT_EQ(ReadFile(path), kSiteProject);
}

// A new install: the program folder as the fixture makes it holds no Projects folder.
TEST_F(ProjectTest, AFreshProgramFolderWithoutProjectsCtrlSWritesTheProject) {
    // The test means nothing if the folder is already there, so it stops here in that case.
    ASSERT_FALSE(platform::DirectoryExists(ProjectsFolder()));
    StartQuiet();
    Form().LoadProject(WriteElsewhere("site.qvmp", kSiteProject));
    Type("edit_Copy", QStringLiteral("x"));
    // The key press goes to the focused widget, so the window has to be active first. From there
    // it must reach the menu's shortcut.
    Activate();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.Records().empty());
    const IniFile saved(ProjectsFolder() + "site.qvmp");
    EXPECT_EQ(saved.ReadString("Common", "SiteRoot", ""), "/home/u/site");
    EXPECT_EQ(saved.ReadString("Common", "CopyStr", ""), "x");
    EXPECT_EQ(saved.ReadString("Files", "1", ""), "news/a.htm");
    EXPECT_TRUE(Form().ProjectSaved());
}

// Where the folder cannot be made, the message says why; the save stops and makes nothing.
TEST_F(ProjectTest, AFileInThePlaceOfTheProjectsFolderIsNamedInTheMessage) {
    // Takes the folder's path before the window starts, so that making the folder has to fail.
    WriteFile(Folder() + "Projects", "keep me");
    StartQuiet();
    Form().LoadProject(WriteElsewhere("site.qvmp", kSiteProject));
    Type("edit_Copy", QStringLiteral("x"));
    Trigger("Savefileslist1");
    EXPECT_EQ(LastError(),
              "Unable to write to " + Folder() + "Projects/site.qvmp\nNot a directory.");
    // The obstacle must not be removed or overwritten to make room for the folder.
    EXPECT_EQ(ReadFile(Folder() + "Projects"), "keep me");
    EXPECT_FALSE(Form().ProjectSaved());
}

TEST_F(ProjectTest, ReadOnlyProgramFolderWithoutProjectsTheMessageSaysWhy) {
    // Permission bits do not hold root back, so the save would succeed and the expected message
    // would never come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    StartQuiet();
    Form().LoadProject(WriteElsewhere("site.qvmp", kSiteProject));
    Type("edit_Copy", QStringLiteral("x"));
    // Closed only now, because the steps before it still have to write below this folder. It is
    // opened again right after the save, ahead of the checks.
    ASSERT_EQ(::chmod(Folder().c_str(), 0555), 0);
    Trigger("Savefileslist1");
    ::chmod(Folder().c_str(), 0755);
    EXPECT_EQ(LastError(),
              "Unable to write to " + ProjectsFolder() + "site.qvmp\nPermission denied.");
    EXPECT_FALSE(platform::DirectoryExists(ProjectsFolder()));
    EXPECT_FALSE(Form().ProjectSaved());
}

// A name as long as the system takes: the files made beside it while it is written (its new
// file, its lock) must be no longer. Saved twice, so that an existing file is replaced too.
TEST_F(ProjectTest, AProjectOfTheLongestNamesOpensAndSaves) {
    StartQuiet();
    const long limit = ::pathconf(Folder().c_str(), _PC_NAME_MAX);
    // Also stops on the -1 that pathconf gives when it has no limit to report. Otherwise limit - 5
    // would be negative and turn into a huge string length.
    ASSERT_GT(limit, 5);
    // Five characters are kept free for ".qvmp", so the second file name is exactly as long as the
    // limit. With a limit of 255 that is 250 letters and the extension.
    for (const std::string& name : {std::string(238, 'p'), std::string(limit - 5, 'q')}) {
        Form().LoadProject(WriteElsewhere(name + ".qvmp", kSiteProject));
        ASSERT_EQ(Form().ProjectName(), name);
        for (const char* copy : {"x", "y"}) {
            Type("edit_Copy", QString::fromLatin1(copy));
            Trigger("Savefileslist1");
            EXPECT_TRUE(boxes_.Records().empty()) << name.size() << ": " << LastError();
            EXPECT_EQ(
                IniFile(ProjectsFolder() + name + ".qvmp").ReadString("Common", "CopyStr", ""),
                copy);
        }
    }
    // Nothing left beside them.
    EXPECT_EQ(QDir(QString::fromStdString(ProjectsFolder()))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              2);
}

TEST_F(ProjectTest, ReadOnlyProjectsFolderLeavesTheOldFileWhole) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write everywhere";
    }
    StartQuiet();
    MakeProjectsFolder();
    const std::string path = ProjectsFolder() + "site.qvmp";
    WriteFile(path, kSiteProject);
    Form().LoadProject(path);
    Type("edit_Copy", QStringLiteral("x"));
    // The folder is closed but the file's own mode is not changed. The save fails because nothing
    // new can be made in the folder, and that happens before the old content is touched.
    ASSERT_EQ(::chmod(ProjectsFolder().c_str(), 0555), 0);
    Trigger("Savefileslist1");
    ::chmod(ProjectsFolder().c_str(), 0755);
    EXPECT_EQ(LastError(), "Unable to write to " + path + "\nPermission denied.");
    EXPECT_EQ(ReadFile(path), kSiteProject);
    EXPECT_FALSE(Form().ProjectSaved());
}

// ---------------------------------------------------------------------------------------------
// The unsaved-project question

TEST_F(ProjectTest, TheQuestionOfEachCallerAndYesStopsIt) {
    StartQuiet();
    Type("edit_Copy", QStringLiteral("x"));

    // Yes ends the command so that the user can save; it does not save by itself. That is why the
    // flag is still unset and the text still there after three answers.
    boxes_.QueueAnswer(platform::mrYes);
    Trigger("Newproject1");
    boxes_.QueueAnswer(platform::mrYes);
    Trigger("Openfileslist1");
    boxes_.QueueAnswer(platform::mrYes);
    EXPECT_FALSE(CloseWindow());
    // Compared word for word, because each caller has its own text. Only the one from the open
    // command leaves the name without quotation marks.
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{
                                  "\"Untitled\" was not saved. Do you want to save it before open?",
                                  "Untitled is not saved. Do you want to it before open?",
                                  "\"Untitled\" is not saved. Do you want to save it?"}));
    for (const auto& question : boxes_.Records()) {
        EXPECT_EQ(question.type, platform::mtConfirmation);
        EXPECT_EQ(question.buttons, platform::mbYes | platform::mbNo);
    }
    EXPECT_EQ(WizardsDismissed(), 0);  // Yes: no wizard
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_EQ(Text("edit_Copy"), "x");

    // No goes on: the wizard opens, the open dialog shows.
    boxes_.QueueAnswer(platform::mrNo);
    Trigger("Newproject1");
    // The counter was 0 after the Yes answers, so this wizard belongs to the No.
    EXPECT_EQ(WizardsDismissed(), 1);
    boxes_.QueueAnswer(platform::mrNo);
    dialogs_.QueueCancel();
    Trigger("Openfileslist1");
    // One request in all: the earlier Yes kept the dialog from being asked for.
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
}

TEST_F(ProjectTest, ALanguageFileGivesOneTextForTheThreeQuestions) {
    QDir().mkpath(QString::fromStdString(Folder() + "Lang"));
    WriteFile(Folder() + "Lang/Test.lng", "[msg]\r\nnosaved=ist nicht gespeichert.\r\n");
    // Replaces the whole file from SetUp, so the line that keeps the wizard closed has to be
    // repeated. The value of lang is the language file's name without its extension.
    WriteFile(SettingsPath(), "[main]\r\nlang=Test\r\n[Common]\r\nuseNPW=0\r\n");
    StartQuiet();
    Type("edit_Copy", QStringLiteral("x"));
    // The answers are used up in order, one by each of the three callers below.
    for (int i = 0; i < 3; ++i) {
        boxes_.QueueAnswer(platform::mrYes);
    }
    Trigger("Newproject1");
    Trigger("Openfileslist1");
    EXPECT_FALSE(CloseWindow());
    // Only the sentence comes from the language file. The name in front is still put there by the
    // caller, with or without quotation marks.
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{"\"Untitled\" ist nicht gespeichert.",
                                                        "Untitled ist nicht gespeichert.",
                                                        "\"Untitled\" ist nicht gespeichert."}));
}

TEST_F(ProjectTest, NoQuestionWhenNothingIsUnsaved) {
    StartQuiet();
    // A freshly started, untouched project counts as saved, so the command goes straight to the
    // wizard.
    Trigger("Newproject1");
    EXPECT_TRUE(boxes_.Records().empty());
    EXPECT_EQ(WizardsDismissed(), 1);
}

}  // namespace
}  // namespace veil::app::testing
