// The protection run over a site on disk: the checks, the prompt and its four answers, failures,
// Terminate, the busy state, the password step.

#include <filesystem>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/alreadyProtected.h"
#include "app/pp_select.h"
#include "app/stringGrid.h"
#include "engine/password.h"
#include "engine/protect.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "run_fixture.h"

namespace veil::app::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The engine's marker anywhere in the bytes is enough. The search uses find on the whole string,
// so it does not matter where in the page the engine puts the marker.
bool IsProtectedCopy(const std::string& bytes) {
    return bytes.find(engine::kProtectedMarker) != std::string::npos;
}

// Both halves are needed: the word alone would also match a protected copy that happens to contain
// it, and the missing marker alone would also match an untouched page. No bytes can satisfy both
// this check and IsProtectedCopy, so a test can tell which of the two steps wrote a file last.
bool IsPasswordPage(const std::string& bytes) {
    return bytes.find("password") != std::string::npos &&
           bytes.find(engine::kProtectedMarker) == std::string::npos;
}

// The state after every run: idle, on the Results page, every command back as it was.
void ExpectIdleOnResults(RunTest& t, TmainForm& form) {
    // EXPECT rather than ASSERT, so one failing run reports each piece of state that was left
    // wrong, not just the first.
    EXPECT_FALSE(form.RunInProgress());
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_TRUE(form.PageControl1->isEnabled());
    EXPECT_FALSE(form.Terminate1->isEnabled());
    EXPECT_TRUE(form.Encrypt1->isEnabled());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet7);
    (void)t;
}

// Button4 is the answer No for all. The question for p1.htm settles p2.htm too, so one queued
// action has to last for the whole run; a second question would find the queue empty and fail the
// test.
TEST_F(RunTest, NoForAllSkipsEveryProtectedPageWithOneQuestion) {
    ProtectedPage("p1.htm");
    ProtectedPage("p2.htm");
    Page("plain.htm");
    List({"p1.htm", "p2.htm", "plain.htm"});
    // The action runs inside the dialog's own loop while Encrypt() is still on the stack, so it
    // must be queued before the run starts. The memo has to hold the full source path of the page
    // in question, not the list entry.
    modals_.Then([this](QDialog& d) {
        EXPECT_EQ(App().reprForm()->Memo1->toPlainText().toStdString(), Site() + "/p1.htm");
        d.findChild<QPushButton*>("Button4")->click();
    });
    // The call comes back only when the run, its dialogs included, is over, which is why the
    // checks can follow directly.
    Encrypt();
    EXPECT_EQ(modals_.Shown(), Strings{"reprForm"});
    EXPECT_FALSE(Exists(Out() + "/p1.htm"));
    EXPECT_FALSE(Exists(Out() + "/p2.htm"));
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/plain.htm")));
    EXPECT_EQ(Results(), Strings{"plain.htm"});
    EXPECT_EQ(Candidates(), Strings{"plain.htm"});
    // Skipped files do not move the bar.
    EXPECT_EQ(Form().progrBar->maximum(), 3);
    // Three entries are listed, two are skipped and one is protected, so the bar ends at 1 of 3.
    // Failed, missing and unusable entries do count, as the later tests show.
    EXPECT_EQ(Form().progrBar->value(), 1);
    EXPECT_EQ(TakeShown(), Strings{});
    ExpectIdleOnResults(*this, Form());
    // The sources are untouched.
    EXPECT_EQ(ReadFile(Site() + "/plain.htm"),
              "<html><head><title>t</title></head><body><p>plain</p></body></html>");
}

// Button3 is Yes for all, Button2 is No and Button1 is Yes. The plain page stands between the two
// protected ones to show that the answer for all survives a page that needs no question.
TEST_F(RunTest, YesForAllAsksOnceAndNoAsksAgain) {
    ProtectedPage("p1.htm");
    Page("plain.htm");
    ProtectedPage("p2.htm");
    List({"p1.htm", "plain.htm", "p2.htm"});
    modals_.Press("Button3");
    Encrypt();
    EXPECT_EQ(modals_.Shown().size(), 1u);
    EXPECT_EQ(Results(), (Strings{"p1.htm", "plain.htm", "p2.htm"}));
    EXPECT_EQ(Form().progrBar->value(), 3);

    // A new run asks again; No skips only the page it was asked for.
    fs::remove_all(Out());
    // Two answers are queued because neither of them carries over: No is taken by p1.htm, Yes by
    // p2.htm. Shown() accumulates over the test, hence 1 + 2 = 3 dialogs below.
    modals_.Press("Button2");
    modals_.Press("Button1");
    Encrypt();
    EXPECT_EQ(modals_.Shown().size(), 3u);
    EXPECT_FALSE(Exists(Out() + "/p1.htm"));
    EXPECT_TRUE(Exists(Out() + "/plain.htm"));
    EXPECT_TRUE(Exists(Out() + "/p2.htm"));
    // The candidates are built anew in each run, so p1.htm is missing here, while the results list
    // below still holds it from the first run although its output has been deleted.
    EXPECT_EQ(Candidates(), (Strings{"plain.htm", "p2.htm"}));
    // The results keep the earlier run's entries, each once.
    EXPECT_EQ(Results(), (Strings{"p1.htm", "plain.htm", "p2.htm"}));
}

// The width is converted for each file, not once before the run, so a bad value gives one message
// per page and the run still goes through the list to its end.
TEST_F(RunTest, AWidthThatIsNoNumberFailsEveryFile) {
    Page("a.htm");
    Page("docs/b.htm");
    // With the folder already in place, the width is the only reason left for docs/b.htm to fail.
    fs::create_directories(Out() + "/docs");
    List({"a.htm", "docs/b.htm"});
    // The status bar option is switched off to show that the width is converted even when the
    // option is not ticked.
    Form().check_status->setChecked(false);
    Form().edit_width->setText("abc");
    Encrypt();
    const std::string reason = "'abc' is not a valid integer value.";
    EXPECT_EQ(TakeShown(),
              (Strings{FailureText("a.htm", reason), FailureText("docs/b.htm", reason)}));
    EXPECT_EQ(Results(), Strings{});
    EXPECT_EQ(Candidates(), Strings{});
    EXPECT_FALSE(Exists(Out() + "/a.htm"));
    ExpectIdleOnResults(*this, Form());
}

TEST_F(RunTest, AFailedPageIsNamedWithTheReasonTheEngineGave) {
    Page("a.htm");
    Page("blocked/b.htm");
    Page("c.htm");
    // A file stands where the target's folder should be made.
    fs::create_directories(Out());
    // The output folder has to exist first, so that a regular file can take the name the run needs
    // for a folder.
    WriteFile(Out() + "/blocked", "not a folder");
    List({"a.htm", "blocked/b.htm", "c.htm"});
    Encrypt();
    const Strings shown = TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    // The failure text with an empty reason serves as the expected beginning. The reason itself is
    // the engine's wording and is checked only loosely: it must name the path and be more than a
    // few characters long.
    const std::string plain = FailureText("blocked/b.htm", "");
    EXPECT_EQ(shown[0].substr(0, plain.size()), plain) << shown[0];
    // The engine's own words: what it could not do, and with which file.
    EXPECT_NE(shown[0].find(Out() + "/blocked"), std::string::npos) << shown[0];
    EXPECT_GT(shown[0].size(), plain.size() + 10) << shown[0];
    EXPECT_EQ(ReadFile(Out() + "/blocked"), "not a folder");
    EXPECT_EQ(Results(), (Strings{"a.htm", "c.htm"}));
    // A failed page moves the bar like a protected one: two successes and one failure make 3.
    EXPECT_EQ(Form().progrBar->value(), 3);
}

// A missing source gets its own message with the full path, not the failure text, and the run goes
// on to c.htm. The second missing entry lies in a folder that does not exist either and must be
// reported the same way.
TEST_F(RunTest, AMissingSourceIsReportedAsNotFoundAndRecordedNowhere) {
    Page("a.htm");
    Page("c.htm");
    List({"a.htm", "gone.htm", "c.htm", "sub/gone.htm"});
    Encrypt();
    EXPECT_EQ(TakeShown(), (Strings{NotFoundText(Site() + "/gone.htm"),
                                    NotFoundText(Site() + "/sub/gone.htm")}));
    EXPECT_EQ(Results(), (Strings{"a.htm", "c.htm"}));
    EXPECT_EQ(Candidates(), (Strings{"a.htm", "c.htm"}));
    EXPECT_FALSE(Exists(Out() + "/gone.htm"));
    // Two protected and two missing entries make 4, so the bar reaches its end although only two
    // files were written.
    EXPECT_EQ(Form().progrBar->value(), 4);
}

TEST_F(RunTest, APageTwoLevelsBelowAMissingOutputFolderIsProtected) {
    // The order matters: assets/html/page.htm comes before anything has created assets, the next
    // entry goes two levels deeper, and the last two need folders that are already there. Creating
    // a folder must therefore work for several missing levels and also when nothing is missing.
    const Strings entries = {"index.htm", "assets/html/page.htm",
                             "assets/html/deeper/still/more.htm", "assets/html/next.htm",
                             "assets/top.htm"};
    for (const std::string& entry : entries) {
        Page(entry);
    }
    List(entries);
    // The test proves nothing if the output folder already exists, so this is an ASSERT on the
    // starting point.
    ASSERT_FALSE(Exists(Out()));
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{});
    for (const std::string& entry : entries) {
        EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/" + entry))) << entry;
    }
    EXPECT_EQ(Results(), entries);
    // Every run finds the same: nothing fails the second time either.
    fs::remove_all(Out());
    // The sources were only read, so they are still plain and no question comes up. With the
    // output gone, all the folders have to be made again.
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{});
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/assets/html/page.htm")));
}

// An entry is refused by where its path leads, before a file is read or written. The refusals are
// gathered into one message instead of one box each, and the usable entries are protected all the
// same.
TEST_F(RunTest, EntriesThatLeadOutOfTheFoldersAreReportedOnceAndTheOthersProtected) {
    Page("a.htm");
    Page("b.htm");
    // Pages that a careless entry could reach, beside and above the site.
    WriteFile(Folder() + "outside.htm", "<html><body>outside</body></html>");
    // Six of the eight are unusable: an empty one, an absolute path, three that climb out and one
    // that ends at the site folder itself. For example, sub/../../outside.htm goes into sub, back
    // to the site and then one above it, where outside.htm really exists.
    List({"", "/etc/hostname", "a.htm", "../outside.htm", "sub/../../outside.htm", "..", "b.htm",
          "line\nbreak/.."});
    Encrypt();
    // Five named, and the rest counted.
    EXPECT_EQ(TakeShown(), Strings{UnusableEntriesText(6, {"", "/etc/hostname", "../outside.htm",
                                                           "sub/../../outside.htm", ".."})});
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));
    // Unusable entries count as dealt with: 6 refused and 2 protected make 8.
    EXPECT_EQ(Form().progrBar->value(), 8);
    EXPECT_EQ(ReadFile(Folder() + "outside.htm"), "<html><body>outside</body></html>");
    // The output folder holds the two pages; nothing was written beside it.
    Strings written;
    // The whole test folder is walked, not just the output folder, so a page written beside the
    // output would show up as an extra path.
    for (const auto& item : fs::recursive_directory_iterator(Folder())) {
        if (item.is_regular_file() && item.path().extension() == ".htm") {
            written.push_back(fs::relative(item.path(), Folder()).string());
        }
    }
    // A directory iterator gives its items in no fixed order, so they are sorted before the
    // comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (Strings{"out/a.htm", "out/b.htm", "outside.htm", "site/a.htm", "site/b.htm"}));

    // Few enough to name them all; a line break in one is shown, not followed.
    List({"line\nbreak/..", "a.htm"});
    Encrypt();
    // The expected text holds a backslash followed by the letter n, two characters, where the
    // entry holds a real line break. The entry therefore stays on one line of the message.
    EXPECT_EQ(TakeShown(), Strings{UnusableEntriesText(1, {"line\\nbreak/.."})});
}

TEST_F(RunTest, ADamagedProjectOfFiftyEntriesAndTwoFilesGivesOneMessage) {
    Page("a.htm");
    Page("b.htm");
    const std::string project = Folder() + "damaged.qvmp";
    // The file claims 50 entries but gives only keys 0 and 1. The other 48 load as empty entries,
    // which the run refuses as unusable.
    WriteFile(project, "[Common]\r\nver=1\r\nSiteRoot=" + Site() + "\r\nFolderToSave=" + Out() +
                           "\r\n[Files]\r\nCount=50\r\n0=a.htm\r\n1=b.htm\r\n");
    Form().LoadProject(project);
    ASSERT_EQ(Form().fileList->count(), 50);
    Encrypt();
    // All 48 are counted, yet only the first five are named, and each of those is an empty string.
    EXPECT_EQ(TakeShown(), Strings{UnusableEntriesText(48, Strings(5, ""))});
    EXPECT_EQ(modals_.Shown(), Strings{});
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/b.htm")));
    // 48 unusable entries and 2 protected pages make 50, so the bar still reaches the end of the
    // list.
    EXPECT_EQ(Form().progrBar->value(), 50);
    ExpectIdleOnResults(*this, Form());
}

// Boxes that note what the window shows at the moment of each message.
class NotingBoxes : public platform::AnsweringMessageBoxes {
  public:
    // The callback is stored and runs at each message, so whatever it captures by reference has to
    // live as long as this object is in use.
    explicit NotingBoxes(std::function<void()> note) : note_(std::move(note)) {}
    // The note is taken before the message is recorded, so it catches the window as it stands when
    // the box would appear.
    void ShowMessage(const std::string& text) override {
        note_();
        AnsweringMessageBoxes::ShowMessage(text);
    }

  private:
    std::function<void()> note_;
};

// A user who faces a message or a question must see the work done so far. The test takes a
// snapshot at each interruption instead of looking only at the end, when a late update would no
// longer be noticed.
TEST_F(RunTest, TheBarAndTheResultsAreUpToDateWhenTheRunAsksOrReports) {
    Page("a.htm");
    Page("b.htm");
    ProtectedPage("p.htm");
    Page("c.htm");
    List({"a.htm", "b.htm", "gone.htm", "p.htm", "c.htm"});
    std::vector<std::pair<Strings, int>> seen;
    // One snapshot is the results list paired with the bar's value. The message boxes and the
    // dialog action share this function, so the snapshots land in one vector in the order they
    // happen.
    const auto note = [&] { seen.emplace_back(Results(), Form().progrBar->value()); };
    NotingBoxes noting(note);
    platform::SetMessageBoxes(&noting);
    modals_.Then([&](QDialog& d) {
        note();
        d.findChild<QPushButton*>("Button1")->click();
    });
    Encrypt();
    // The boxes in use are a local object, so the fixture's own have to be put back before the
    // test returns.
    platform::SetMessageBoxes(&boxes_);
    EXPECT_EQ(noting.Shown(), Strings{NotFoundText(Site() + "/gone.htm")});
    // At the message for gone.htm the bar counts only a.htm and b.htm, because the missing entry
    // is added after its message. By the question for p.htm it has been added, so the bar reads 3
    // while the results still hold two.
    const std::vector<std::pair<Strings, int>> expected = {
        {{"a.htm", "b.htm"}, 2},  // at the message for gone.htm
        {{"a.htm", "b.htm"}, 3},  // at the question for p.htm
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm", "p.htm", "c.htm"}));
    EXPECT_EQ(Form().progrBar->value(), 5);
    // The label agrees with the bar, 5 entries dealt with, and not with the results list, which
    // has 4.
    EXPECT_EQ(platform::FromScreen(Form().Label29->text()), "5 file(s)");
}

TEST_F(RunTest, ChecksRefuseARunThatCannotStart) {
    // No files, from the menu too.
    List({});
    // Here the run is started through the menu item instead of the button, so both ways are shown
    // to reach the same checks.
    Trigger("Encrypt1");
    EXPECT_EQ(TakeShown(), Strings{kNoFilesText});

    Page("a.htm");
    List({"a.htm"});
    // The root folder, two relative paths and an empty field are all refused with the same
    // message.
    for (const char* folder : {"/", "out", "./out", ""}) {
        SCOPED_TRACE(folder);
        // Another page is brought to the front first. Otherwise finding TabSheet1 in front
        // afterwards would not show that the refusal switched to it.
        Form().PageControl1->setCurrentWidget(Form().TabSheet4);
        SetOutput(folder);
        Encrypt();
        EXPECT_EQ(TakeShown(), Strings{kBadFolderText});
        EXPECT_EQ(Form().PageControl1->currentWidget(), Form().TabSheet1);
        // The whole path is selected, ready to be typed over. For the empty field both sides are
        // empty strings.
        EXPECT_EQ(Form().edit_FolderToSave->selectedText(), Form().edit_FolderToSave->text());
    }
    // Only one missing level is created.
    SetOutput(Folder() + "a/b");
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{"Can't create the folder to save files: " + Folder() + "a/b"});
    EXPECT_FALSE(Exists(Folder() + "a"));
    EXPECT_EQ(Results(), Strings{});
    EXPECT_FALSE(Form().Panel1->isVisible());
    EXPECT_EQ(Form().progrBar->value(), 0);

    // Here only the last level is missing, so the folder is created and the run goes through. This
    // limit holds for the output folder itself; the folders of the pages below it may be several
    // levels deep.
    SetOutput(Folder() + "x");
    Encrypt();
    EXPECT_TRUE(Exists(Folder() + "x/a.htm"));
}

TEST_F(RunTest, ATagTableThatDoesNotFitFailsTheChecksNamingTheRow) {
    Page("a.htm");
    List({"a.htm"});
    TStringGrid& grid = *Form().tagsList;
    // SetCell takes the column first and then the row. The entries start at row 1, which is also
    // how the message numbers them.
    grid.SetCell(0, 1, "<b");
    grid.SetCell(1, 1, "</b>");
    // This start tag has 20 characters, one more than the 19 allowed: 5 for the tag name with its
    // bracket, 1 blank, 6 for the attribute name with its equals sign and 8 for the quoted value.
    grid.SetCell(0, 2, "<span class=\"longer\"");
    grid.SetCell(1, 2, "</span>");
    Encrypt();
    const Strings shown = TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a check for a prefix;
    // whatever follows the first sentence is left open.
    EXPECT_EQ(shown[0].rfind("A tag to skip is longer than 19 characters, in row 2.", 0), 0u)
        << shown[0];
    EXPECT_EQ(Form().PageControl1->currentWidget(), Form().TabSheet6);
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_FALSE(Exists(Out()));

    // The loop also overwrites the long tag in row 2. The longest start tag is now 4 characters,
    // so this refusal can come only from the number of rows, and row 19 is the one named.
    for (int row = 1; row <= 19; ++row) {
        grid.SetCell(0, row, "<t" + std::to_string(row));
        grid.SetCell(1, row, "</t>");
    }
    Encrypt();
    const Strings many = TakeShown();
    ASSERT_EQ(many.size(), 1u);
    EXPECT_NE(many[0].find("in row 19."), std::string::npos) << many[0];
    EXPECT_FALSE(Exists(Out()));
}

// Stopping cuts the list short but does not cancel the password step: the picker still opens for
// the pages finished so far.
TEST_F(RunTest, TerminateEndsAfterTheCurrentFileAndThePasswordStepFollows) {
    for (const char* entry : {"index.htm", "b.htm", "c.htm"}) {
        Page(entry);
    }
    List({"index.htm", "b.htm", "c.htm"});
    PasswordOn("secret7");
    // Seen between the first and the second file.
    QTimer::singleShot(0, &Form(), [this] {
        EXPECT_TRUE(Form().Panel1->isVisible());
        EXPECT_TRUE(Item("Terminate1")->isEnabled());
        Click("Button14");
    });
    // Only the page finished before the stop is offered, and as the index page of the site it
    // comes already ticked, so OK alone is enough.
    modals_.Then([this](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("ppForm"));
        EXPECT_EQ(Candidates(), Strings{"index.htm"});
        EXPECT_TRUE(App().ppForm()->Checked(0));
        d.findChild<QPushButton*>("bt_OK")->click();
    });
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{kStoppedText});
    EXPECT_TRUE(IsPasswordPage(ReadFile(Out() + "/index.htm")));
    EXPECT_FALSE(Exists(Out() + "/b.htm"));
    EXPECT_EQ(Results(), Strings{"index.htm"});
    // The stop request outlasts the run that it ended, while the rest of the busy state is
    // cleared.
    EXPECT_TRUE(Form().StopRequested());
    ExpectIdleOnResults(*this, Form());
}

TEST_F(RunTest, DuringARunTheCommandsThatWouldDisturbItAreNotAvailable) {
    Page("a.htm");
    Page("b.htm");
    List({"a.htm", "b.htm"});
    // The items are switched on by hand, so that finding them off during the run, and on again
    // after it, can only be the run's doing.
    for (const char* item : {"Openfileslist1", "Newproject1", "Addafile1", "Restoreall1",
                             "Clearresultslist1", "Expressprotect1"}) {
        Item(item)->setEnabled(true);
    }
    Item("Addafile1")->setEnabled(false);  // as it was: given back as it was
    // The checks sit in a timer callback. Without this flag the test would pass even if the
    // callback never ran.
    bool checked = false;
    QTimer::singleShot(0, &Form(), [this, &checked] {
        checked = true;
        // The window is activated before the checks, so the commands must stay off through an
        // activation as well.
        Activate();
        for (const char* item :
             {"Encrypt1", "Newproject1", "Openfileslist1", "Addafile1", "Addafolder1",
              "Restoreall1", "Clearresultslist1", "Expressprotect1", "PasswordprotectHTMLfile1",
              "Clipboardprotect1"}) {
            EXPECT_FALSE(Item(item)->isEnabled()) << item;
        }
        // A submenu has no item of its own to look up here, so its state is read from the menu's
        // action.
        EXPECT_FALSE(Form().Presets1->menuAction()->isEnabled());
        EXPECT_FALSE(Form().Button1->isEnabled());
        for (const char* item : {"Terminate1", "Crypttype1", "GotoTabSheet1", "Contents1", "e1"}) {
            EXPECT_TRUE(Item(item)->isEnabled()) << item;
        }
        // F9 and a second Encrypt reaching the handler start nothing.
        QTest::keyClick(&Form(), Qt::Key_F9);
        // The handler is called directly, past the disabled button, so it has to notice the
        // running run by itself. A nested run would show up below as a bar beyond 1 or as extra
        // messages.
        Form().Button1Click();
        Item("Openfileslist1")->trigger();
        // New project reached without its menu item (the start-up timer) changes nothing.
        Form().Newproject1Click();
        EXPECT_TRUE(Form().RunInProgress());
        EXPECT_TRUE(Form().Panel1->isVisible());
        // One of the two files is finished, and none of the attempts above may change that count.
        EXPECT_EQ(Form().progrBar->value(), 1);
        // A page command still works.
        Trigger("Crypttype1");
    });
    Encrypt();
    EXPECT_TRUE(checked);
    EXPECT_EQ(TakeShown(), Strings{});
    EXPECT_EQ(Results(), (Strings{"a.htm", "b.htm"}));
    EXPECT_EQ(Candidates(), (Strings{"a.htm", "b.htm"}));
    for (const char* item : {"Openfileslist1", "Newproject1", "Restoreall1", "Clearresultslist1",
                             "Expressprotect1", "Encrypt1"}) {
        EXPECT_TRUE(Item(item)->isEnabled()) << item;
    }
    EXPECT_FALSE(Item("Addafile1")->isEnabled());
    EXPECT_TRUE(Form().Presets1->menuAction()->isEnabled());
}

// A close during a run is refused at first and taken as a request to stop. Once the current file
// is finished the window closes by itself, and the password step is left out although a password
// is set.
TEST_F(RunTest, ClosingDuringARunStopsAfterTheCurrentFileThenCloses) {
    Page("a.htm");
    Page("b.htm");
    List({"a.htm", "b.htm"});
    PasswordOn("secret7");
    QTimer::singleShot(0, &Form(), [this] { EXPECT_FALSE(CloseWindow()); });
    // The close asks about the unsaved project once the run has ended.
    boxes_.QueueAnswer(platform::mrNo);
    Encrypt();
    // The postponed close may still be waiting in the event queue when Encrypt() returns, so the
    // queue is worked off before the window is checked.
    QApplication::processEvents();
    // Only the first message is compared, because the question about the unsaved project comes
    // after it.
    EXPECT_EQ(TakeShown().front(), kStoppedText);
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(Results(), Strings{"a.htm"});
    // No password step on the way out.
    EXPECT_EQ(modals_.Shown(), Strings{});
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/a.htm")));
}

// Boxes that fail at one text, as any error in the middle of a run would.
class FailingBoxes : public platform::AnsweringMessageBoxes {
  public:
    explicit FailingBoxes(std::string at) : at_(std::move(at)) {}
    // The text is recorded before the throw, so Shown() also contains the message at which the run
    // broke.
    void ShowMessage(const std::string& text) override {
        AnsweringMessageBoxes::ShowMessage(text);
        if (text == at_) {
            throw platform::Error("broken");
        }
    }

  private:
    std::string at_;
};

TEST_F(RunTest, AnErrorInTheRunLeavesTheBusyStateEnded) {
    Page("a.htm");
    List({"a.htm", "gone.htm"});
    FailingBoxes failing(NotFoundText(Site() + "/gone.htm"));
    platform::SetMessageBoxes(&failing);
    Encrypt();
    platform::SetMessageBoxes(&boxes_);
    // The first is the message that threw, the second the error box that reported the exception.
    // The handler adds the period to the text of the exception.
    ASSERT_EQ(failing.Shown().size(), 2u);
    EXPECT_EQ(failing.Shown()[1], "broken.");  // the error box
    ExpectIdleOnResults(*this, Form());
    EXPECT_EQ(Results(), Strings{"a.htm"});
    boxes_.QueueAnswer(platform::mrNo);
    // A run still counted as in progress would refuse this close, so its success shows once more
    // that the busy state has ended.
    EXPECT_TRUE(CloseWindow());
}

TEST_F(RunTest, OutputFolderEqualToTheSiteRootRewritesInPlaceAndAsksNextTime) {
    Page("a.htm");
    Page("b.htm");
    List({"a.htm", "b.htm"});
    // Source and target are now the same files. The first run reads plain pages and asks nothing;
    // the second reads its own output, finds it protected and asks once for each page.
    SetOutput(Site());
    Encrypt();
    EXPECT_EQ(modals_.Shown(), Strings{});
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Site() + "/a.htm")));
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Site() + "/b.htm")));
    const std::string once = ReadFile(Site() + "/a.htm");
    modals_.Press("Button2");
    modals_.Press("Button2");
    Encrypt();
    EXPECT_EQ(modals_.Shown(), (Strings{"reprForm", "reprForm"}));
    // No must leave the page byte for byte as it was, because here a second protection would
    // overwrite the only copy.
    EXPECT_EQ(ReadFile(Site() + "/a.htm"), once);
    EXPECT_EQ(Candidates(), Strings{});
}

TEST_F(RunTest, AShortPasswordAnsweredNoEndsTheRunWithoutThePicker) {
    Page("index.htm");
    List({"index.htm"});
    PasswordOn("abc");
    // A short password brings a question, not a refusal. The page has been protected by then, so
    // No gives up only the password step.
    boxes_.QueueAnswer(platform::mrNo);
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{kShortPasswordText});
    EXPECT_EQ(modals_.Shown(), Strings{});
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/index.htm")));
    ExpectIdleOnResults(*this, Form());

    // Yes goes on to the picker.
    boxes_.QueueAnswer(platform::mrYes);
    // index.htm is ticked beforehand as the site's index page, so pressing OK is all the picker
    // needs.
    modals_.Press("bt_OK");
    Encrypt();
    EXPECT_TRUE(IsPasswordPage(ReadFile(Out() + "/index.htm")));
}

TEST_F(RunTest, APasswordThatNoPageCouldBeOpenedWithIsRefusedBeforeThePicker) {
    Page("index.htm");
    List({"index.htm"});
    // The first is one character short of the minimum of 2. The second holds a letter encoded as
    // two bytes outside ASCII.
    const std::pair<const char*, const char*> refused[] = {
        {"x", "The password must be at least 2 characters long."},
        {"p\xc3\xa4sswort", "The password may hold only ASCII characters."},
    };
    for (const auto& [password, reason] : refused) {
        SCOPED_TRACE(password);
        PasswordOn(password);
        Encrypt();
        EXPECT_EQ(TakeShown(),
                  Strings{std::string("This password cannot protect a page: ") + reason});
        // The refusal concerns only the password step: the protected copy is in place each time.
        EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/index.htm")));
    }
    PasswordOn("");
    Encrypt();
    EXPECT_EQ(TakeShown(), Strings{kEmptyPasswordText});
    // No picker action was queued in this test, and none of the three passwords may bring the
    // picker up.
    EXPECT_EQ(modals_.Shown(), Strings{});
}

TEST_F(RunTest, ThePickerPreTicksTheFirstIndexPageAtTheSiteRoot) {
    for (const char* entry : {"docs/index.htm", "default.htm", "Index.HTM", "a.htm"}) {
        Page(entry);
    }
    fs::create_directories(Out() + "/docs");
    List({"docs/index.htm", "default.htm", "Index.HTM", "a.htm"});
    PasswordOn("secret7");
    modals_.Then([this](QDialog& d) {
        TppForm& picker = *App().ppForm();
        EXPECT_EQ(Candidates(), (Strings{"docs/index.htm", "default.htm", "Index.HTM", "a.htm"}));
        for (int i = 0; i < picker.FileCount(); ++i) {
            // Row 0 is an index page but lies in a subfolder, and row 1 is at the root but has
            // another name. Row 2 is the first that fits both, and the case of its letters does
            // not matter.
            EXPECT_EQ(picker.Checked(i), i == 2) << i;
        }
        // A tick by hand counts too.
        picker.SetChecked(3, true);
        d.findChild<QPushButton*>("bt_OK")->click();
    });
    Encrypt();
    EXPECT_TRUE(IsPasswordPage(ReadFile(Out() + "/Index.HTM")));
    EXPECT_TRUE(IsPasswordPage(ReadFile(Out() + "/a.htm")));
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/default.htm")));
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/docs/index.htm")));

    // Cancel writes no password page.
    modals_.Press("bt_Esc");
    Encrypt();
    EXPECT_TRUE(IsProtectedCopy(ReadFile(Out() + "/Index.HTM")));
}

TEST_F(RunTest, PasswordStepGoesOnPastAFailureAndWritesEachTargetOnce) {
    for (const char* entry : {"a.htm", "b.htm", "c.htm"}) {
        Page(entry);
    }
    // b.htm is listed twice: two candidates, one target.
    List({"a.htm", "b.htm", "c.htm", "b.htm"});
    PasswordOn("secret7");
    std::string copyOfB;
    modals_.Then([&](QDialog& d) {
        // The candidates keep the duplicate entry, so protection against writing b.htm twice has
        // to come from the password step, not from the list.
        EXPECT_EQ(Candidates(), (Strings{"a.htm", "b.htm", "c.htm", "b.htm"}));
        // The password step replaces the file in the output folder, so the protected copy has to
        // be read now to build the comparison further down.
        copyOfB = ReadFile(Out() + "/b.htm");
        // The copy of c.htm is gone before the picker's OK: its password page cannot be written.
        fs::remove(Out() + "/c.htm");
        // None of the entries is an index page, so nothing is ticked beforehand and bt_sa has to
        // tick the rows before OK.
        d.findChild<QPushButton*>("bt_sa")->click();
        d.findChild<QPushButton*>("bt_OK")->click();
    });
    Encrypt();
    const Strings shown = TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The password page could not be written for the file c.htm:", 0), 0u)
        << shown[0];
    EXPECT_TRUE(IsPasswordPage(ReadFile(Out() + "/a.htm")));
    // Once: the page is as long as one password page of the protected copy, not a page of a page.
    const std::string page = ReadFile(Out() + "/b.htm");
    // This check alone would also accept a page wrapped twice, so the size is compared with that
    // of a page made by a single call on the saved copy.
    EXPECT_TRUE(IsPasswordPage(page));
    WriteFile(Folder() + "copy.htm", copyOfB);
    engine::PasswordProtectHtmlFile(Folder() + "copy.htm", Folder() + "once.htm", "secret7");
    EXPECT_EQ(page.size(), ReadFile(Folder() + "once.htm").size());
    ExpectIdleOnResults(*this, Form());
}

TEST_F(RunTest, EveryFileSkippedStillOpensThePickerWithAnEmptyList) {
    Page("index.htm");
    List({"index.htm"});
    Encrypt();
    // The copy below needs a protected page in the output folder, so the test stops here if the
    // first run did not make one.
    ASSERT_EQ(Results(), Strings{"index.htm"});
    // Now the page in the list is a protected one, and the answer is No.
    fs::copy_file(Out() + "/index.htm", Site() + "/index.htm",
                  fs::copy_options::overwrite_existing);
    PasswordOn("secret7");
    // The order of the two actions follows the run: the question about the page comes first, the
    // picker after all files are through.
    modals_.Press("Button2");
    modals_.Then([this](QDialog& d) {
        // The results list still holds index.htm from the first run, but the picker offers only
        // what this run produced.
        EXPECT_EQ(Candidates(), Strings{});
        d.findChild<QPushButton*>("bt_OK")->click();
    });
    Encrypt();
    EXPECT_EQ(modals_.Shown(), (Strings{"reprForm", "ppForm"}));
}

}  // namespace
}  // namespace veil::app::testing
