// The results list: view, edit, delete with its once-asked question, delete all, clear, and the
// buttons' states.

#include <filesystem>
#include <functional>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/paths.h"
#include "run_fixture.h"

namespace veil::app::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The boxes' texts are compared whole with what TakeShown returns, so one character of difference,
// a blank line included, fails every test that expects the question.
const std::string kAskDelete =
    "Do you want to delete the protected file (original will NOT be deleted)?\n\nWarning! - this "
    "message is appeared once!";
const std::string kNotDeleted = "Protected file was not deleted.";
const std::string kAskDeleteAll =
    "Are you sure want to delete all protected files?\n\nPS. Original files will NOT be deleted";
const std::string kAskClear =
    "Are you sure want to clear the list with results?\n\nAfter it you will not be able to easy "
    "preview the changes and easy file(s) restore.";

// Fills the results list through AddResult instead of a run, so a test decides by itself whether
// the copy behind an entry exists on disk. Tests that need real copies with their sources use
// Page, List and Encrypt instead.
class ResultsTest : public RunTest {
  protected:
    // RunTest::SetUp creates the site root but not the output folder, and Result puts copies there
    // without any run that could have made it.
    void SetUp() override {
        RunTest::SetUp();
        fs::create_directories(Out());
    }
    // An entry as a run into the current folders records it; present: its protected copy exists.
    void Result(const std::string& entry, bool present) {
        if (present) {
            WriteFile(Out() + "/" + entry, "protected " + entry);
        }
        Form().AddResult(entry, Out(), Site());
        // Buttons() reads the states the form last set, so they are refreshed here to follow from
        // the entry just added.
        Form().UpdateResultButtons();
    }
    // The states come in the order of the names below, which is not numeric: Button12 stands
    // fourth, before Button10. The expected vectors depend on that order. {false, false, false,
    // true, false, true} therefore means that just Button12 and Button15 are enabled, the state of
    // a filled list with nothing selected.
    std::vector<bool> Buttons() {
        std::vector<bool> states;
        for (const char* name :
             {"Button7", "Button8", "Button9", "Button12", "Button10", "Button15"}) {
            states.push_back(Find<QPushButton>(name)->isEnabled());
        }
        return states;
    }
};

TEST_F(ResultsTest, DeleteAsksOnceAndSelectsTheNeighbour) {
    Result("a.htm", true);
    Result("b.htm", true);
    Result("c.htm", true);
    Form().SelectResult(2);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true, true, true}));
    // No: nothing changes, and the next Delete asks again.
    boxes_.QueueAnswer(platform::mrNo);
    Click("Button8");
    EXPECT_TRUE(Exists(Out() + "/c.htm"));
    // Only a Yes marks the question as asked, which is why the second click below shows it again.
    EXPECT_FALSE(Form().AskedDelete());
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button8");
    // Both clicks came before this call, so it returns the question answered No and the one
    // answered Yes.
    EXPECT_EQ(TakeShown(), (Strings{kAskDelete, kAskDelete}));
    EXPECT_FALSE(Exists(Out() + "/c.htm"));
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));
    // The deleted entry was the last row, index 2. With two rows left the selection moves up to
    // index 1, so the next click takes b.htm and the one after it a.htm, with no selecting in
    // between.
    EXPECT_EQ(Form().SelectedResult(), 1);
    // Asked once: the rest go without a question; the sources stay.
    Page("a.htm");
    Click("Button8");
    Click("Button8");
    EXPECT_EQ(TakeShown(), Strings{});
    EXPECT_EQ(Results(), Strings{});
    EXPECT_EQ(Form().SelectedResult(), -1);
    EXPECT_TRUE(Exists(Site() + "/a.htm"));
    // With the list empty the first five are disabled, Delete all among them, while Button15 stays
    // enabled.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false, false, true}));
}

// The entry is listed without a file behind it. A Yes then leads to a second box, and both the
// entry and its selection stay, so the list loses a line only when a copy is really gone.
TEST_F(ResultsTest, DeleteOfAMissingCopyKeepsTheEntrySelected) {
    Result("a.htm", false);
    Form().SelectResult(0);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button8");
    EXPECT_EQ(TakeShown(), (Strings{kAskDelete, kNotDeleted}));
    EXPECT_TRUE(Form().LastDeleteFailed());
    EXPECT_EQ(Results(), Strings{"a.htm"});
    EXPECT_EQ(Form().SelectedResult(), 0);
}

TEST_F(ResultsTest, ReadOnlyFolderKeepsTheEntryOfACopyThatCannotBeDeleted) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may delete anything";
    }
    Result("a.htm", true);
    // Removing a file needs write permission on its folder, not on the file, so the write bit is
    // taken from the folder. The execute bit stays because the path below it could not be reached
    // otherwise.
    fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
    Form().SelectResult(0);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button8");
    // Full rights come back before the checks, so nothing after this point works in a read-only
    // folder, whichever expectation fails.
    fs::permissions(Out(), fs::perms::owner_all);
    EXPECT_EQ(TakeShown(), (Strings{kAskDelete, kNotDeleted}));
    EXPECT_TRUE(Exists(Out() + "/a.htm"));
    EXPECT_EQ(Results(), Strings{"a.htm"});
    EXPECT_TRUE(Form().LastDeleteFailed());
}

// Delete all reports a copy it cannot delete, goes on to the others and still comes to an end. The
// number of boxes is part of what is checked: one missing copy gives two kNotDeleted here, and two
// missing copies ahead of a present one give three further down.
TEST_F(ResultsTest, DeleteAllGoesPastMissingCopies) {
    Result("a.htm", false);
    Result("b.htm", true);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button12");
    EXPECT_EQ(TakeShown(), (Strings{kAskDeleteAll, kNotDeleted, kNotDeleted}));
    EXPECT_FALSE(Exists(Out() + "/b.htm"));
    EXPECT_EQ(Results(), Strings{"a.htm"});
    // The entry that could not be deleted stays listed but not selected, unlike after a single
    // Delete, which keeps index 0 selected.
    EXPECT_EQ(Form().SelectedResult(), -1);
    // The Yes to Delete all also counts as the answer to Delete's own question, although that
    // question was never shown here.
    EXPECT_TRUE(Form().AskedDelete());

    // Called directly, this empties the list without a question: the boxes taken below begin with
    // kAskDeleteAll. It also drops the a.htm left from the first part.
    Form().ClearResults();
    Result("a.htm", false);
    Result("b.htm", false);
    Result("c.htm", true);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button12");
    // Delete all asks again although it was answered Yes before; only the question of the single
    // Delete is limited to once.
    EXPECT_EQ(TakeShown(), (Strings{kAskDeleteAll, kNotDeleted, kNotDeleted, kNotDeleted}));
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));

    // Answered No, nothing is deleted.
    Result("d.htm", true);
    boxes_.QueueAnswer(platform::mrNo);
    Click("Button12");
    EXPECT_TRUE(Exists(Out() + "/d.htm"));
}

TEST_F(ResultsTest, ClearListAnsweredNoKeepsEveryEntry) {
    Result("a.htm", true);
    Result("b.htm", true);
    boxes_.QueueAnswer(platform::mrNo);
    Click("Button15");
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));
    // The buttons are brought up to date all the same: Delete all, nothing selected.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, true, false, true}));
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button15");
    EXPECT_EQ(TakeShown(), (Strings{kAskClear, kAskClear}));
    EXPECT_EQ(Results(), Strings{});
    // Clearing takes the lines out of the list and leaves the copies on disk.
    EXPECT_TRUE(Exists(Out() + "/a.htm"));
}

// After a run the folder edits may show other folders, retyped or from an opened project, which
// hold files of the same names. Every command still acts on what the run read and wrote.
TEST_F(ResultsTest, EveryCommandUsesTheFoldersOfTheRunThatWroteTheCopy) {
    const std::string otherSite = Folder() + "otherSite";
    const std::string otherOut = Folder() + "otherOut";
    // One way by which the folder edits come to show other folders after the run.
    struct Case {
        const char* name;
        std::function<void()> moveFolders;
    };
    // The actions hold otherSite and otherOut by reference, which works because both strings
    // outlive the loop that calls them.
    const Case cases[] = {
        {"folders retyped",
         [&] {
             SetSiteRoot(otherSite);
             SetOutput(otherOut);
         }},
        {"project opened",
         [&] {
             const std::string project = Folder() + "other.qvmp";
             WriteFile(project, "[Common]\r\nver=1\r\nSiteRoot=" + otherSite + "\r\nFolderToSave=" +
                                    otherOut + "\r\n[Files]\r\nCount=1\r\n0=docs/a b.htm\r\n");
             // The unsaved project is left without saving.
             boxes_.QueueAnswer(platform::mrNo);
             dialogs_.QueueFile(project);
             Trigger("Openfileslist1");
         }},
    };
    // The cases share one running program. The list is empty again at the end of each, but the
    // edits, the started programs and the answered question carry over, so each pass sets its
    // folders anew and counts from where it begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string entry = "docs/a b.htm";
        Page(entry);
        List({entry});
        SetSiteRoot(Site());
        SetOutput(Out());
        Encrypt();
        ASSERT_TRUE(Exists(Out() + "/" + entry));
        // Files of the same name are laid in both other folders. A command that went by the edits
        // would open or delete one of these, and their text is compared at the end.
        for (const std::string& folder : {otherSite, otherOut}) {
            fs::create_directories(folder + "/docs");
            WriteFile(folder + "/" + entry, "mine");
        }
        c.moveFolders();
        // Without these two checks the test could pass although the folders had never changed.
        ASSERT_EQ(Form().edit_SiteRoot->text().toStdString(), otherSite);
        ASSERT_EQ(Form().edit_FolderToSave->text().toStdString(), otherOut);
        // Drops the boxes of the run and of opening the project, so the later comparisons hold
        // only what the commands show.
        TakeShown();
        ASSERT_EQ(Results(), Strings{entry});
        Form().SelectResult(0);
        // The starter keeps the starts of the earlier case too, so the three new ones are found at
        // before, before + 1 and before + 2.
        const std::size_t before = starter_.Starts().size();
        Click("Button7");
        Click("Button9");
        Click("Button10");
        ASSERT_EQ(starter_.Starts().size(), before + 3);
        EXPECT_EQ(starter_.Starts()[before].args, Strings{Out() + "/" + entry});
        EXPECT_EQ(starter_.Starts()[before + 1].args, Strings{Site() + "/" + entry});
        EXPECT_EQ(starter_.Starts()[before + 2].args, Strings{Out() + "/" + entry});
        // The source is gone from the run's site root: View old version says so, although the
        // site root shown now holds a file of that name.
        fs::remove(Site() + "/" + entry);
        Click("Button9");
        EXPECT_EQ(TakeShown(), Strings{"Original file was not found."});
        // The count has not moved: the message comes instead of a started program, not along with
        // it.
        EXPECT_EQ(starter_.Starts().size(), before + 3);
        // The question of Delete comes once in the program's life.
        const bool asks = !Form().AskedDelete();
        if (asks) {
            boxes_.QueueAnswer(platform::mrYes);
        }
        Click("Button8");
        // In a later case the question has already been answered, so the same click deletes
        // without a box.
        EXPECT_EQ(TakeShown(), asks ? Strings{kAskDelete} : Strings{});
        EXPECT_FALSE(Exists(Out() + "/" + entry));
        EXPECT_EQ(Results(), Strings{});
        for (const std::string& folder : {otherSite, otherOut}) {
            EXPECT_EQ(ReadFile(folder + "/" + entry), "mine");
        }
    }
}

TEST_F(ResultsTest, DeleteRefusesACopyThatIsTheOriginal) {
    Page("a.htm");
    List({"a.htm"});
    // With the output folder equal to the site root the run writes over its own source, so the
    // copy and the original are one path and deleting the copy would lose the page.
    SetOutput(Site());
    Encrypt();
    Form().SelectResult(0);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button8");
    EXPECT_EQ(TakeShown(), (Strings{kAskDelete,
                                    "This protected file is the original file itself (it was "
                                    "protected in its own folder), so it was not deleted: \"" +
                                        Site() + "/a.htm\""}));
    EXPECT_TRUE(Exists(Site() + "/a.htm"));
    EXPECT_EQ(Results(), Strings{"a.htm"});
    // Delete all moves past it and ends.
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button12");
    EXPECT_TRUE(Exists(Site() + "/a.htm"));
    // The question and one more box: the refused entry is not tried again and again, which would
    // never end since it stays listed.
    EXPECT_EQ(TakeShown().size(), 2u);
}

TEST_F(ResultsTest, ViewAndEditOpenTheCopyAndItsSource) {
    Result("docs/a b.htm", true);
    // Nothing selected: nothing happens.
    Form().Button7Click();
    // The handlers are called directly because these buttons are disabled while nothing is
    // selected, and a click on a disabled button does not reach its handler.
    Form().Button9Click();
    Form().Button10Click();
    EXPECT_TRUE(starter_.Starts().empty());
    Form().SelectResult(0);
    Click("Button7");
    ASSERT_EQ(starter_.Starts().size(), 1u);
    // The name holds a space, yet the path arrives as one argument, neither split nor quoted.
    EXPECT_EQ(starter_.Starts()[0].args, Strings{Out() + "/docs/a b.htm"});
    // The source is missing.
    Click("Button9");
    EXPECT_EQ(TakeShown(), Strings{"Original file was not found."});
    // Once the source exists the same click opens it, with no new selection and no new entry, so
    // the file is looked for at each click.
    Page("docs/a b.htm");
    Click("Button9");
    ASSERT_EQ(starter_.Starts().size(), 2u);
    EXPECT_EQ(starter_.Starts()[1].args, Strings{Site() + "/docs/a b.htm"});
    // Edit hands the path over as one argument.
    Click("Button10");
    ASSERT_EQ(starter_.Starts().size(), 3u);
    EXPECT_EQ(starter_.Starts()[2].program, platform::TextEditorProgram());
    EXPECT_EQ(starter_.Starts()[2].args, Strings{Out() + "/docs/a b.htm"});
    // A double click views the file.
    Form().resList->itemDoubleClicked(Form().resList->item(0));
    // One start each for the view, the source, the editor and the double click; the click on the
    // missing source added none.
    EXPECT_EQ(starter_.Starts().size(), 4u);
}

// Names are compared with their letter case. Four additions give three lines: A.HTM is an entry of
// its own, while the second a.htm adds no line and the first keeps its place.
TEST_F(ResultsTest, AnEntryIsListedOnceByItsBytes) {
    Result("a.htm", true);
    Result("A.HTM", true);
    Result("b.htm", true);
    Result("a.htm", true);
    EXPECT_EQ(Results(), (Strings{"a.htm", "A.HTM", "b.htm"}));
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, true, false, true}));
}

// Two pages whose names differ only in case are two files: both copies, password pages here,
// are listed and Delete all removes both.
TEST_F(ResultsTest, CopiesWhoseNamesDifferInCaseAreListedAndDeletedApart) {
    Page("Index.HTM", "<p>upper</p>");
    Page("index.htm", "<p>lower</p>");
    // Where the file system folds case, the second Page overwrites the first and both names read
    // back as the lower page. Two separate copies cannot exist there, so the test is skipped.
    if (ReadFile(Site() + "/Index.HTM") == ReadFile(Site() + "/index.htm")) {
        GTEST_SKIP() << "the test folder's file system folds letter case";
    }
    List({"Index.HTM", "index.htm"});
    PasswordOn("secret7");
    // Queued before Encrypt because the picker runs modally inside that call. The first click
    // ticks both pages, so both get a password.
    modals_.Then([](QDialog& d) {
        d.findChild<QPushButton*>("bt_sa")->click();
        d.findChild<QPushButton*>("bt_OK")->click();
    });
    Encrypt();
    // The password has seven characters, so the question about short ones does not come up either.
    EXPECT_EQ(TakeShown(), Strings{});
    EXPECT_EQ(Results(), (Strings{"Index.HTM", "index.htm"}));
    for (const char* entry : {"Index.HTM", "index.htm"}) {
        const std::string page = ReadFile(Out() + "/" + entry);
        EXPECT_NE(page.find("password"), std::string::npos) << entry;
    }
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button12");
    // No kNotDeleted follows the question, so neither deletion took the other entry's file with
    // it.
    EXPECT_EQ(TakeShown(), Strings{kAskDeleteAll});
    EXPECT_EQ(Results(), Strings{});
    EXPECT_FALSE(Exists(Out() + "/Index.HTM"));
    EXPECT_FALSE(Exists(Out() + "/index.htm"));
    EXPECT_TRUE(Exists(Site() + "/Index.HTM"));
    EXPECT_TRUE(Exists(Site() + "/index.htm"));
}

TEST_F(ResultsTest, AnEntryDeletedOrClearedIsListedAgainByTheNextRun) {
    Result("a.htm", true);
    Result("b.htm", true);
    Form().SelectResult(0);
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button8");
    // The deleted name no longer counts as listed. The new entry goes to the end, after b.htm, and
    // not to the row that was freed.
    Result("A.htm", true);
    EXPECT_EQ(Results(), (Strings{"b.htm", "A.htm"}));
    boxes_.QueueAnswer(platform::mrYes);
    Click("Button15");
    Result("b.htm", true);
    EXPECT_EQ(Results(), Strings{"b.htm"});
    // The same file again keeps one line, which now stands for the latest copy.
    const std::string other = Folder() + "other";
    fs::create_directories(other);
    WriteFile(other + "/b.htm", "second copy");
    Form().AddResult("b.htm", other, Site());
    EXPECT_EQ(Results(), Strings{"b.htm"});
    Form().SelectResult(0);
    // No answer is queued: the question was already answered Yes earlier in this test.
    Click("Button8");
    // The entry stands for the folder given last, so Delete removes that copy and leaves the
    // earlier one in Out() untouched.
    EXPECT_FALSE(Exists(other + "/b.htm"));
    EXPECT_TRUE(Exists(Out() + "/b.htm"));
}

// Enter on the Results page presses the button that has the focus; from the list or the check
// box it runs the page's default, View a file.
TEST_F(ResultsTest, EnterPressesTheFocusedButtonAndViewAFileFromOtherControls) {
    struct Case {
        const char* focus;
        Strings shown;   // the question it asks, answered No
        Strings viewed;  // what the browser or editor is given
    };
    const std::string copy = Out() + "/a.htm";
    const Case cases[] = {
        {"Button7", {}, {copy}},       {"Button9", {}, {Site() + "/a.htm"}},
        {"Button8", {kAskDelete}, {}}, {"Button12", {kAskDeleteAll}, {}},
        {"Button15", {kAskClear}, {}}, {"Button10", {}, {copy}},
        {"resList", {}, {copy}},       {"check_SaveOptions", {}, {copy}},
    };
    Page("a.htm");
    Result("a.htm", true);
    // A widget on a hidden tab page cannot take the focus, so the page is brought to the front
    // before the loop.
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet7"));
    Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        Form().SelectResult(0);
        // One No for each expected question keeps the entry and its copy in place for the cases
        // that follow.
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            boxes_.QueueAnswer(platform::mrNo);
        }
        QWidget* target = Find<QWidget>(c.focus);
        target->setFocus(Qt::TabFocusReason);
        // The focus may arrive only after some event turns, and Enter pressed before that would go
        // to another control.
        ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }, 5000));
        const std::size_t started = starter_.Starts().size();
        PressEnter();
        EXPECT_EQ(TakeShown(), c.shown);
        Strings given;
        // Gathers the arguments of every start since Enter, so a case that should start nothing
        // compares equal to an empty list and a second, unwanted start would show.
        for (std::size_t i = started; i < starter_.Starts().size(); ++i) {
            given.insert(given.end(), starter_.Starts()[i].args.begin(),
                         starter_.Starts()[i].args.end());
        }
        EXPECT_EQ(given, c.viewed);
        EXPECT_EQ(Results(), Strings{"a.htm"});
    }
}

}  // namespace
}  // namespace veil::app::testing
