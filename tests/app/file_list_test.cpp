// The file list: its entries as bytes, adding files one by one and by folder, removing them,
// viewing the original and the state of the Files page.

#include "app/fileList.h"

#include <filesystem>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/addfolderdlg.h"
#include "app/directoryList.h"
#include "frame_fixture.h"
#include "platform/code_page.h"

namespace veil::app {
namespace {

// Checks the file list at two levels: first the free functions that turn entry bytes into list
// rows and back, then the main form driven through its buttons, menu items, keys and mouse. Form
// tests build a folder tree on disk or fill the list directly, set the site root, act, and compare
// the stored entries with the count label, the button states, the recorded message boxes and the
// project's saved flag. Answers for pickers and questions have to be queued before the step that
// shows them. FireStartupTimer is called again where a test needs the project saved before the
// action it checks.
TEST(FileListEntries, UsableOnlyWhenTheyStayBelowTheRoot) {
    // The table fits a rule about whole path parts: a part equal to ".." makes the entry unusable,
    // while "..htm" and "..b" merely begin with dots and pass. "a/.." and "a//../x.htm" are
    // refused although they never climb above the root, so it is not enough to resolve the path
    // and look where it ends.
    const struct {
        const char* entry;
        bool usable;
    } cases[] = {
        {"index.htm", true},     {"docs/faq.htm", true},
        {"docs\\faq.htm", true},  // made on Windows: one name here, kept as stored
        {"..htm", true},         {"a/..b/c.htm", true},
        {"a/./b.htm", true},     {"", false},
        {"/etc/passwd", false},  {"..", false},
        {"../x.htm", false},     {"a/../../x.htm", false},
        {"a/..", false},         {"a//../x.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableEntry(c.entry), c.usable) << '"' << c.entry << '"';
}

TEST(FileListEntries, KeepTheirBytesWhateverTheScreenShows) {
    // In a Latin-1 screen code page the UTF-8 bytes of "é" show as two characters; an entry read
    // back from the text shown would come back as other bytes.
    platform::SetScreenCodeset("ISO-8859-1");
    QListWidget list;
    // The sample covers valid UTF-8, a backslash, an empty entry, one that leaves the root, and
    // the bytes FF FE, which are not valid UTF-8. A round trip through decoded text would lose the
    // last one.
    const std::vector<std::string> entries = {"caf\xC3\xA9.htm", "docs\\faq.htm", "", "../out.htm",
                                              "\xFF\xFE.htm"};
    for (const std::string& entry : entries)
        AppendFileEntry(list, entry);
    // The codeset changes between appending and reading, so the comparison below also shows that
    // reading does not depend on the codeset in force when the rows were made.
    platform::SetScreenCodeset("");
    EXPECT_EQ(FileCount(list), 5);
    EXPECT_EQ(FileEntries(list), entries);
    EXPECT_EQ(FileEntry(list, 1), "docs\\faq.htm");
    // An empty result is ambiguous: row 2 gives it as its real entry and row 5 because it does not
    // exist. Callers that must tell them apart need the row count.
    EXPECT_EQ(FileEntry(list, 5), "");  // no such row
    // An entry the run will refuse stays listed, greyed.
    EXPECT_NE(list.item(3)->foreground(), list.item(0)->foreground());
}

// The space before the line break belongs to the expected text, since the boxes are compared as
// whole strings. Tests put the path in front and the quoted root behind.
constexpr const char* kCantAdd = "Can't add this file \nFile name must begin with";

// Gives each test a started form with the adding commands enabled, and helpers that reach the list
// either through the user's path (AddFolder) or around it (Fill).
class FileListTest : public testing::FrameTest {
  protected:
    // The order matters: the base fixture comes first, then Start, because Find and Item look up
    // widgets and actions of the started form.
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        FireStartupTimer();
        // As opening or creating a project does.
        for (const char* name : {"Button3", "Button13"})
            Find<QPushButton>(name)->setEnabled(true);
        for (const char* name : {"Addafile1", "Addafolder1"})
            Item(name)->setEnabled(true);
    }

    // Has no trailing slash, so a test appends "/name" for a file inside, while "site" followed by
    // "2" names a sibling folder that shares the prefix.
    std::string Site() const { return Folder() + "site"; }
    // Only writes the field, converted to screen text as if typed. The folder is not created and
    // need not exist.
    void SetRoot(const std::string& root) {
        Form().edit_SiteRoot->setText(platform::ToScreen(root));
    }
    // Files (and their folders) below the site folder; a name ending in "/" is a folder.
    void Tree(std::initializer_list<const char*> names) const {
        for (const char* name : names) {
            const std::string path = Site() + "/" + name;
            if (path.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                // Parents are created before the file is written into them. create_directories
                // accepts folders that exist already, so names may share parents and come in any
                // order.
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                WriteFile(path, "<html></html>");
            }
        }
    }
    // Reads the stored bytes, not the text of the rows, which differs for an empty entry.
    std::vector<std::string> Entries() { return FileEntries(*Form().fileList); }
    std::string CountText() { return platform::FromScreen(Form().Label29->text()); }
    bool Enabled(const char* name) { return Find<QPushButton>(name)->isEnabled(); }
    // Add a folder, answered with Add after `act` has set the dialog.
    void AddFolder(const std::function<void(TaddFolder&)>& act = {}) {
        RunModal([this] { Click("Button13"); },
                 [&](QWidget& dialog) {
                     // The cast gives null when another window was opened. The assertion then
                     // leaves this callback before the pointer is used.
                     auto* add = qobject_cast<TaddFolder*>(&dialog);
                     ASSERT_NE(add, nullptr);
                     // Calling an empty std::function throws, so the default argument has to be
                     // skipped here.
                     if (act)
                         act(*add);
                     add->Button1->click();
                 });
    }
    // Puts entries straight into the list, without the root check, the duplicate check or a file
    // on disk. That is how tests get rows that adding a file would refuse, such as "../x.htm".
    void Fill(std::initializer_list<const char*> entries) {
        for (const char* entry : entries)
            AppendFileEntry(*Form().fileList, entry);
        // AppendFileEntry sees the list widget alone, so the form must be told to bring its
        // buttons and the count label up to date.
        Form().UpdateFileButtons();
    }
};

TEST_F(FileListTest, AFolderTreeIsWalkedDepthFirstWithEachFoldersFilesFirst) {
    Tree({"b/b1.htm", "a/x/x1.htm", "a/a1.htm", "r.htm", "notes.txt", "a/x/skip.gif"});
    SetRoot(Site());
    AddFolder([&](TaddFolder& dialog) {
        EXPECT_EQ(dialog.DirectoryListBox1->Directory(), Site());
        EXPECT_EQ(dialog.Edit1->text(), QString("*.htm"));
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
    });
    // The root's own r.htm leads although it was created late. Then comes folder a with a1.htm
    // before its subfolder x, and b last. notes.txt and skip.gif do not match the mask.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"r.htm", "a/a1.htm", "a/x/x1.htm", "b/b1.htm"}));
    EXPECT_EQ(CountText(), "4 file(s)");
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_TRUE(Enabled("Button1"));
    EXPECT_TRUE(Enabled("Button5"));
    EXPECT_FALSE(Enabled("Button4"));  // nothing selected yet
    EXPECT_FALSE(Enabled("Button6"));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(FileListTest, WithoutSubfoldersOnlyTheFoldersOwnMatchingFilesAreAdded) {
    // "*.htm" also takes ".html", as the Windows search does; a hidden file is a file; a folder
    // whose name matches is not.
    Tree({"a.html", ".hidden.htm", "B.HTM", "page.htm", "notes.txt", "dir.htm/", "sub/s.htm"});
    SetRoot(Site());
    AddFolder([](TaddFolder& dialog) { dialog.CheckBox1->setChecked(false); });
    // The order is by byte value: "." (2E), "B" (42), "a" (61), "p" (70), so capitals sort before
    // small letters. B.HTM also shows that the mask ignores case, unlike the comparison with the
    // site root.
    EXPECT_EQ(Entries(), (std::vector<std::string>{".hidden.htm", "B.HTM", "a.html", "page.htm"}));
}

TEST_F(FileListTest, AFolderOutsideTheRootRefusesEachOfItsFilesAndACancelChangesNothing) {
    Tree({"in.htm"});
    // "site2" begins with the full text of the root "site", so a plain prefix test would wrongly
    // take its files.
    std::filesystem::create_directories(Folder() + "site2");
    WriteFile(Folder() + "site2/a.htm", "");
    WriteFile(Folder() + "site2/b.htm", "");
    SetRoot(Site());
    AddFolder(
        [&](TaddFolder& dialog) { dialog.DirectoryListBox1->SetDirectory(Folder() + "site2"); });
    EXPECT_TRUE(Entries().empty());
    const std::string refused = ":\n\n" + std::string(kCantAdd) + " \"" + Site() + "\"";
    // One box is expected for each file, in name order, rather than a single one for the folder.
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{Folder() + "site2/a.htm" + refused,
                                                        Folder() + "site2/b.htm" + refused}));

    // Cancel leaves the project saved.
    FireStartupTimer();
    RunModal([this] { Click("Button13"); },
             [](QWidget& dialog) { qobject_cast<TaddFolder*>(&dialog)->Button2->click(); });
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(Form().ProjectSaved());
}

TEST_F(FileListTest, AFileIsBelowTheRootOnlyWithASlashAfterIt) {
    const struct {
        const char* root;
        const char* path;
        const char* entry;  // nullptr: refused
    } cases[] = {
        {"/site", "/site/index.htm", "index.htm"},
        {"/site", "/site/a/b/c.htm", "a/b/c.htm"},
        {"/site", "/site2/a.htm", nullptr},  // a bare prefix is no folder of the root
        {"/site", "/sitea.htm", nullptr},
        {"/site", "/other/x.htm", nullptr},
        {"/site", "site/x.htm", nullptr},
        {"/site/", "/site/a.htm", "a.htm"},  // a trailing "/" of the root does not count
        {"/site//", "/site/d/a.htm", "d/a.htm"},
        {"/site/", "/site2/a.htm", nullptr},
        {"/", "/x.htm", "x.htm"},
        {"/", "/docs/x.htm", "docs/x.htm"},
        {"Site", "/Site/x.htm", nullptr},
        {"/Site", "/site/x.htm", nullptr},  // letters compared with their case
    };
    // An accepted path gives what follows the root and one slash: "/site//" with "/site/d/a.htm"
    // leaves "d/a.htm". For the root "/" that is the path without its first slash.
    for (const auto& c : cases) {
        // The list and the recorded boxes are emptied for each case, because both are compared as
        // a whole and would otherwise carry over.
        Form().fileList->clear();
        boxes_.Clear();
        SetRoot(c.root);
        // None of these paths is created on disk, so the decision must rest on the text of the
        // path and the root.
        Form().AddSiteFile(c.path);
        if (c.entry != nullptr) {
            EXPECT_EQ(Entries(), std::vector<std::string>{c.entry}) << c.root << " " << c.path;
            EXPECT_TRUE(boxes_.Shown().empty()) << c.root << " " << c.path;
        } else {
            EXPECT_TRUE(Entries().empty()) << c.root << " " << c.path;
            // The message quotes the root as it was typed: for "/site/" the slash stays in the
            // text although the comparison ignores it.
            EXPECT_EQ(boxes_.Shown(), std::vector<std::string>{std::string(c.path) + ":\n\n" +
                                                               kCantAdd + " \"" + c.root + "\""})
                << c.root << " " << c.path;
        }
    }
}

TEST_F(FileListTest, EntriesAreComparedByteForByte) {
    SetRoot("/site");
    // Five paths give three entries. The third and fifth repeat earlier ones byte for byte and are
    // dropped without a message, and the first occurrence keeps its place.
    for (const char* path : {"/site/index.htm", "/site/Index.htm", "/site/index.htm",
                             "/site/INDEX.HTM", "/site/Index.htm"})
        Form().AddSiteFile(path);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"index.htm", "Index.htm", "INDEX.HTM"}));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(FileListTest, AddAFileTakesTheChosenFilesBelowTheRoot) {
    Tree({"index.htm", "docs/faq.htm"});
    WriteFile(Folder() + "outside.htm", "");
    SetRoot(Site());
    Fill({"index.htm"});
    // The three answers take three different ways: docs/faq.htm is added, outside.htm is refused
    // with a box, and index.htm is already listed and skipped silently. A refusal in the middle
    // does not stop the files after it.
    dialogs_.QueueFiles(
        {Site() + "/docs/faq.htm", Folder() + "outside.htm", Site() + "/index.htm"});
    Trigger("Addafile1");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"index.htm", "docs/faq.htm"}));
    EXPECT_EQ(boxes_.Shown(), std::vector<std::string>{Folder() + "outside.htm:\n\n" + kCantAdd +
                                                       " \"" + Site() + "\""});
    EXPECT_EQ(CountText(), "2 file(s)");
    EXPECT_FALSE(Form().ProjectSaved());
    // Asserted rather than expected, since the next line takes element 0 of the same list.
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    const platform::FilePicker& picker = dialogs_.Requests()[0];
    EXPECT_EQ(picker.kind, platform::PickerKind::openFiles);
    EXPECT_EQ(picker.title, "Add a file(s) to encrypt");
    EXPECT_EQ(picker.folder, Site());
    EXPECT_TRUE(picker.mustExist);
    EXPECT_EQ(picker.filterIndex, 2);
    std::vector<std::string> filters;
    // Each filter is compared in the form Qt receives, which covers its name, its patterns and
    // their order in one string.
    for (const platform::FileFilter& filter : picker.filters)
        filters.push_back(platform::QtNameFilter(filter).toStdString());
    EXPECT_EQ(filters, (std::vector<std::string>{"All Files (*)", "HTML documents (*.htm *.html)",
                                                 "SHTML documents (*.shtml *.sht)",
                                                 "PHP files (*.php *.php3 *.phtml)"}));
}

TEST_F(FileListTest, AddAFileMarksTheProjectEvenWhenEveryFileWasRefused) {
    WriteFile(Folder() + "outside.htm", "");
    SetRoot(Site());
    dialogs_.QueueFile(Folder() + "outside.htm");
    Click("Button3");
    EXPECT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_FALSE(Form().ProjectSaved());
}

TEST_F(FileListTest, ACancelledPickerLeavesASavedProjectSaved) {
    SetRoot(Site());
    // Runs after SetRoot, so that the saved state checked below is the one in force when the
    // picker was cancelled.
    FireStartupTimer();
    dialogs_.QueueCancel();
    Click("Button3");
    EXPECT_TRUE(Form().ProjectSaved());
    EXPECT_EQ(CountText(), "0 file(s)");
}

TEST_F(FileListTest, WithoutASiteRootNeitherDialogIsShown) {
    // No answer is queued: a picker shown would fail the test.
    Click("Button3");
    // The folder command is tried through its menu item and the file command through its button.
    // Both must stop at the same message before opening anything.
    Trigger("Addafolder1");
    const std::string noRoot = "Please choose Site root";
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{noRoot, noRoot}));
    EXPECT_FALSE(App().addFolder()->isVisible());
}

TEST_F(FileListTest, RemovingSelectsTheEntryThatTookItsPlaceOrTheNewLast) {
    Fill({"a.htm", "b.htm", "c.htm"});
    QListWidget& list = *Form().fileList;
    // Removing row 2 of three leaves rows 0 and 1. No entry moves up into its place, so the
    // selection falls back to the new last row, 1.
    list.setCurrentRow(2);  // the last
    EXPECT_TRUE(Enabled("Button4"));
    Click("Button4");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "b.htm"}));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_TRUE(list.item(1)->isSelected());

    Fill({"c.htm"});
    // With a, b, c listed again, removing row 1 moves c.htm up into it, so row 1 stays selected
    // but now stands for another entry.
    list.setCurrentRow(1);  // the middle one
    Click("Button4");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "c.htm"}));
    EXPECT_TRUE(list.item(1)->isSelected());
    EXPECT_EQ(CountText(), "2 file(s)");

    // Empties the list so that the next Fill leaves exactly one entry, the case where a removal
    // has nothing left to select.
    Click("Button5");
    Fill({"only.htm"});
    EXPECT_EQ(CountText(), "1 file(s)");
    list.setCurrentRow(0);
    FireStartupTimer();
    Click("Button4");
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_FALSE(Form().ProjectSaved());
    // An empty list turns off all four buttons, including those that need no selection.
    for (const char* name : {"Button1", "Button4", "Button5", "Button6"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_EQ(CountText(), "0 file(s)");
}

TEST_F(FileListTest, TheDeleteKeyRemovesTheSelectedEntryWithAnyModifier) {
    Fill({"a.htm", "b.htm", "c.htm"});
    QListWidget& list = *Form().fileList;
    // Makes sure that no row is selected, whatever filling the list did, so the first key press
    // has nothing to act on.
    list.clearSelection();
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(Entries().size(), 3u);  // nothing selected, nothing removed

    list.setCurrentRow(0);
    // a.htm goes first and b.htm moves up to row 0. The second key press removes that one, which
    // leaves c.htm.
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ShiftModifier);
    list.setCurrentRow(0);
    // Also while the button has not caught up with the selection.
    Form().Button4->setEnabled(false);
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Entries(), std::vector<std::string>{"c.htm"});
}

TEST_F(FileListTest, RemoveAllEmptiesTheListWithoutAQuestion) {
    Fill({"a.htm", "b.htm"});
    // Makes the project saved after filling, so the unsaved state below comes from Button5.
    FireStartupTimer();
    Click("Button5");
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_FALSE(Enabled("Button1"));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(FileListTest, ViewOriginalOpensTheSelectedSourceInTheBrowser) {
    // The root has a space and a trailing slash. The opened path must have one slash at the join
    // and reach the browser as a single argument, without quotes.
    SetRoot("/srv/my site/");
    Fill({"a.htm", "docs/b c.htm"});
    FireStartupTimer();
    // The handler is called directly because Button6 is disabled without a selection, so a click
    // would not reach it.
    Form().Button6Click();  // nothing selected: nothing opens
    EXPECT_TRUE(starter_.Starts().empty());
    Form().fileList->setCurrentRow(1);
    Click("Button6");
    QListWidget& list = *Form().fileList;
    // Item rectangles are in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list.
    const QPoint first = list.visualItemRect(list.item(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    // The double click lands on row 0 while row 1 was selected before, so it must open the entry
    // under the mouse. Together with Button6 that makes two starts, and the single click adds
    // none.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, first);
    ASSERT_EQ(starter_.Starts().size(), 2u);
    EXPECT_EQ(starter_.Starts()[0].program, BrowserPath());
    EXPECT_EQ(starter_.Starts()[0].args, std::vector<std::string>{"/srv/my site/docs/b c.htm"});
    EXPECT_EQ(starter_.Starts()[1].args, std::vector<std::string>{"/srv/my site/a.htm"});
    EXPECT_TRUE(Form().ProjectSaved());
}

TEST_F(FileListTest, AnOpenedProjectSetsTheButtonsAndTheCount) {
    const std::string path = Folder() + "site.qvmp";
    // Entries are keyed from 0, so Count=2 goes with the keys 0 and 1. The lines end in CR LF.
    WriteFile(path,
              "[Common]\r\nver=1\r\nSiteRoot=/srv/site\r\n[Files]\r\nCount=2\r\n0=index.htm\r\n"
              "1=docs/faq.htm\r\n");
    Form().LoadProject(path);
    EXPECT_EQ(CountText(), "2 file(s)");
    EXPECT_TRUE(Enabled("Button1"));
    EXPECT_TRUE(Enabled("Button5"));
    // Loading selects no row, so the button that removes a single entry stays off while those for
    // the whole list are on.
    EXPECT_FALSE(Enabled("Button4"));
}

TEST_F(FileListTest, HiddenFoldersAreWalkedToo) {
    Tree({".cache/c.htm", "z/z.htm"});
    SetRoot(Site());
    // Calls the walk directly, without the dialog, with the same mask that the dialog offers.
    Form().AddFolderTree(Site(), "*.htm");
    EXPECT_EQ(Entries(), (std::vector<std::string>{".cache/c.htm", "z/z.htm"}));
}

TEST_F(FileListTest, ReadOnlyAFolderThatCannotBeSearchedAddsNothingAndSaysNothing) {
    // Root can read a folder whatever its permissions, so the locked folder would yield its file
    // and the check would fail for no real reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    Tree({"a/a.htm", "locked/l.htm", "z/z.htm"});
    std::filesystem::permissions(Site() + "/locked", std::filesystem::perms::none);
    SetRoot(Site());
    Form().AddFolderTree(Site(), "*.htm");
    // Access is given back before the checks, so the folder can be searched and deleted again
    // whatever they find.
    std::filesystem::permissions(Site() + "/locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a/a.htm", "z/z.htm"}));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(FileListTest, ALinkBackUpTheTreeDoesNotMakeTheWalkEndless) {
    Tree({"a/a.htm"});
    // Following this link would lead from a/up to a/up/a/up and so on, finding a.htm under a new
    // name at each round. The single expected entry shows that the link adds nothing.
    std::filesystem::create_directory_symlink(Site(), Site() + "/a/up");
    SetRoot(Site());
    // The start folder is given with a trailing slash, and the entry still comes out as "a/a.htm"
    // without a doubled one.
    Form().AddFolderTree(Site() + "/", "*.htm");
    EXPECT_EQ(Entries(), std::vector<std::string>{"a/a.htm"});
}

TEST_F(FileListTest, AnEntryTheRunCannotUseIsSeenExplainedInTheChosenLanguageAndRemoved) {
    Fill({"a.htm", "", "../x.htm"});
    QListWidget& list = *Form().fileList;
    EXPECT_EQ(list.item(0)->text(), QString("a.htm"));
    // An empty entry is shown as a pair of quotes so that its row can be seen. The stored entry
    // stays empty.
    EXPECT_EQ(list.item(1)->text(), QString("\"\""));
    EXPECT_EQ(list.item(2)->text(), QString("../x.htm"));
    EXPECT_TRUE(list.item(0)->toolTip().isEmpty());
    EXPECT_EQ(platform::FromScreen(list.item(1)->toolTip()),
              "This entry is empty: it names no file and is not protected. Remove it with "
              "\"Remove a file\".");
    EXPECT_EQ(platform::FromScreen(list.item(2)->toolTip()),
              "Not protected: the entry does not lie below the site root.");
    EXPECT_NE(list.item(1)->foreground(), list.item(0)->foreground());

    // The hint follows the language chosen at the moment it is shown.
    WriteLanguage("Deutsch", "[mainWindow]\r\nemptyentry=Leer\r\noutentry=Draussen\r\n");
    // The rows are not filled again after the change, so their hints must not be texts fixed when
    // the entry was appended.
    ChooseLanguage("Deutsch");
    EXPECT_EQ(list.item(1)->toolTip(), QString("Leer"));
    EXPECT_EQ(list.item(2)->toolTip(), QString("Draussen"));

    // It is selected and removed as any other entry.
    list.setCurrentRow(1);
    list.setFocus();
    // The key goes to the widget that has the focus, as it would from the keyboard, and must still
    // reach the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "../x.htm"}));
    EXPECT_EQ(CountText(), "2 file(s)");
}

TEST_F(FileListTest, AddingAFolderShowsTheWaitCursorKeepsPaintingAndClosesOnlyAfterIt) {
    Tree({"a.htm", "b.htm", "sub/c.htm"});
    SetRoot(Site());
    // Button5 is disabled on an empty list, so its handler is called directly. It marks the
    // project as changed even with nothing to remove.
    Form().Button5Click();  // the project has changes, so the close will ask
    ASSERT_FALSE(Form().ProjectSaved());
    bool seen = false;
    // A zero timer fires as soon as events are processed. No event loop runs between here and
    // AddFolderTree, so the callback can run only if the walk processes events itself.
    QTimer::singleShot(0, &Form(), [&] {
        seen = true;
        // Reached from inside the walk: the window is taking its events.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The list takes the walk's files at its end, laid out once.
        EXPECT_TRUE(Entries().empty());
        // The close is refused for now but remembered: it happens after the walk, as the end of
        // this test shows.
        EXPECT_FALSE(CloseWindow());
        // The start-up timer coming through now waits for the walk; no wizard replaces the
        // project under it.
        Form().Timer1->start();
        Form().Timer1Timer();
        EXPECT_TRUE(Form().Timer1->isActive());
        Form().Timer1->stop();
        Form().Newproject1Click();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    });
    Form().AddFolderTree(Site(), "*.htm");
    EXPECT_TRUE(seen);
    // The override cursor has to be taken back when the walk ends, or the wait cursor would stay
    // for the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.htm", "b.htm", "sub/c.htm"}));
    // The close comes after the walk, and asks about the unsaved project then.
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(boxes_.Shown().empty());
    // Queued before the wait, because the question comes from the event loop that qWaitFor runs.
    // Answering No lets the window close with the changes unsaved.
    boxes_.QueueAnswer(platform::mrNo);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form().isVisible(); }, 5000));
    // Exactly one question: the attempt during the walk must not have asked as well.
    EXPECT_EQ(boxes_.Shown().size(), 1u);
}

}  // namespace
}  // namespace veil::app
