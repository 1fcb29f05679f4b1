// The password page tool: the order of its checks, the passwords the page refuses, Protect and
// Undo, the file choice with its start folder, Hide chars and what stays between showings.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "app/pwd_prot.h"
#include "frame_fixture.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace veil::app::testing {
namespace {

using platform::FileExists;

// Drives the password page tool through its real widgets and judges it by the files on disk, the
// recorded message boxes and the state of the Undo button b3. SetUp puts a small HTML page at
// input_ and names in output_ the path the tool is expected to propose for it. A test then opens
// the form, fills the edits and clicks, while boxes_, dialogs_ and opener_ stand in for the user
// and the shell. Records pile up during a test, so a test that checks several steps clears boxes_
// between them.
class PasswordToolTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The opener is a member of the fixture and is registered by address, so TearDown has to
        // withdraw it while the object still exists.
        platform::SetShellOpener(&opener_);
        Start();
        input_ = Folder() + "index.htm";
        output_ = Folder() + "index__protected.htm";
        WriteFile(input_, "<html><body><p>secret</p></body></html>");
    }
    void TearDown() override {
        platform::SetShellOpener(nullptr);
        FrameTest::TearDown();
    }

    TPwdProtForm& Tool() { return *App().PwdProtForm(); }
    void Open() {
        Tool().show();
        QApplication::processEvents();
    }
    void Set(QLineEdit* edit, const std::string& text) { edit->setText(platform::ToScreen(text)); }
    std::string Text(QLineEdit* edit) { return platform::FromScreen(edit->text()); }
    // Setting the input also rewrites the output edit, so a test that wants another output path
    // must set ed_out after this call.
    void Fill(const std::string& password, const std::string& input) {
        Set(Tool().ed_pwd, password);
        Set(Tool().ed_in, input);
    }
    void Protect() { Tool().b1->click(); }
    void Undo() {
        // A click on a disabled button does nothing in Qt, so without this check a disabled Undo
        // would look like an Undo that refused. The assertion leaves just this helper; the calling
        // test runs on.
        ASSERT_TRUE(Tool().b3->isEnabled());
        Tool().b3->click();
    }
    // The marker is absent from the source page SetUp writes, so finding it tells a generated page
    // from an untouched input.
    bool IsPasswordPage(const std::string& path) {
        return ReadFile(path).find("ipwd=") != std::string::npos;
    }

    platform::RecordingShellOpener opener_;
    std::string input_;
    std::string output_;
};

TEST_F(PasswordToolTest, ThePasswordIsTestedFirstThenTheInput) {
    Open();
    Protect();  // nothing at all
    Fill("pw", "");
    Protect();
    Fill("pw", " " + input_);  // not trimmed
    Protect();
    Fill("pw", Folder());  // a folder is no file
    Protect();
    // Four clicks give four messages. The first click had both edits empty and adds just the
    // password message, which shows that the first failed check ends the run.
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{
                                  "Enter a password!",
                                  "Enter correct file name to protect",
                                  "Enter correct file name to protect",
                                  "Enter correct file name to protect",
                              }));
    EXPECT_FALSE(Tool().b3->isEnabled());
    // The view button trims the same text and opens the file.
    Set(Tool().ed_in, " " + input_);
    Tool().SpeedButton1->click();
    // The count covers the whole test, so it also shows that the four refused clicks opened
    // nothing.
    EXPECT_EQ(opener_.Opened().size(), 1u);
}

TEST_F(PasswordToolTest, APasswordThePageCannotTakeIsRefusedAndNothingIsWritten) {
    Open();
    // One ASCII letter, one accented letter (two bytes in UTF-8), and three characters of which
    // the last is accented. The two-letter "pw" gets past the password check in the test above, so
    // the third case is not refused for being short.
    for (const char* password : {"a", "\xC3\xA9", "ok\xC3\xA9"}) {
        boxes_.Clear();
        Fill(password, input_);
        Protect();
        // An assertion that stops the test, because the next lines index the first record.
        ASSERT_EQ(boxes_.Records().size(), 1u) << password;
        EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::message);
        EXPECT_NE(boxes_.Records()[0].text.find("password"), std::string::npos)
            << boxes_.Records()[0].text;
        EXPECT_FALSE(FileExists(output_)) << password;
        EXPECT_FALSE(Tool().b3->isEnabled());
    }
    // A refused password comes before the paths: an empty input gives no second message.
    boxes_.Clear();
    Fill("a", "");
    Protect();
    EXPECT_EQ(boxes_.Records().size(), 1u);
    // A null override cursor means that no wait cursor is left behind on this early way out.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PasswordToolTest, ProtectTwiceReplacesWithoutAQuestionAndUndoDeletesOnce) {
    Open();
    Fill("secret", input_);
    // The suffix goes before the extension: index.htm becomes index__protected.htm in the same
    // folder.
    EXPECT_EQ(Text(Tool().ed_out), output_);
    Protect();
    EXPECT_TRUE(IsPasswordPage(output_));
    EXPECT_TRUE(Tool().b3->isEnabled());
    // The output exists by now. The empty message list below shows that it was replaced without a
    // question.
    Protect();
    EXPECT_TRUE(IsPasswordPage(output_));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Undo();
    EXPECT_FALSE(FileExists(output_));
    EXPECT_TRUE(FileExists(input_));
    // Undo is used up by a successful delete, so a second click cannot reach a file made later
    // under that name.
    EXPECT_FALSE(Tool().b3->isEnabled());
}

TEST_F(PasswordToolTest, UndoDeletesTheFileWrittenNotWhatTheEditShowsNow) {
    Open();
    Fill("secret", input_);
    Protect();
    // The output edit now names another file of the user's.
    const std::string other = Folder() + "mine.htm";
    WriteFile(other, "keep me");
    // Changed after Protect on purpose: Undo has to work from the path remembered at writing time,
    // or it would delete mine.htm.
    Set(Tool().ed_out, other);
    Undo();
    EXPECT_FALSE(FileExists(output_));
    EXPECT_EQ(ReadFile(other), "keep me");
    EXPECT_FALSE(Tool().b3->isEnabled());
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(PasswordToolTest, UndoNeverDeletesTheInputNorAFileReplacedSince) {
    Open();
    // Output equal to the input: the input is replaced by its page, and Undo refuses.
    Fill("secret", input_);
    Set(Tool().ed_out, input_);
    Protect();
    EXPECT_TRUE(IsPasswordPage(input_));
    Undo();
    EXPECT_TRUE(FileExists(input_));
    // A refused Undo keeps the button enabled. The later steps rely on this, since the Undo helper
    // asserts it before each click.
    EXPECT_TRUE(Tool().b3->isEnabled());
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0], "Can't delete the file: \"" + input_ + "\".");

    // A page replaced by another file after it was written is not the tool's to delete.
    boxes_.Clear();
    // The step above turned the input into a protected page, so plain source is put back before it
    // is protected again.
    WriteFile(input_, "<p>again</p>");
    Set(Tool().ed_out, output_);
    Protect();
    // Removing first makes the next write a new file under the old name, with other content than
    // the page the tool wrote.
    std::remove(output_.c_str());
    WriteFile(output_, "a file of the user's");
    Undo();
    EXPECT_EQ(ReadFile(output_), "a file of the user's");
    EXPECT_TRUE(Tool().b3->isEnabled());
    EXPECT_EQ(boxes_.Shown(),
              (std::vector<std::string>{"Can't delete the file: \"" + output_ + "\"."}));

    // Gone meanwhile: the same message, Undo stays.
    boxes_.Clear();
    std::remove(output_.c_str());
    Undo();
    EXPECT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_TRUE(Tool().b3->isEnabled());
}

TEST_F(PasswordToolTest, AnOutputThatCannotBeWrittenGivesTheEnginesErrorAndKeepsUndo) {
    Open();
    Fill("secret", input_);
    // The folder "missing" is never created, so the write itself fails although password and input
    // are good.
    Set(Tool().ed_out, Folder() + "missing/out.htm");
    Protect();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_NE(boxes_.Records()[0].text.find("missing/out.htm"), std::string::npos)
        << boxes_.Records()[0].text;
    // No page has been written yet, so there is nothing to undo. The second half repeats the
    // failure after a success, where Undo must survive.
    EXPECT_FALSE(Tool().b3->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // After a page was written, a failed one leaves Undo for that page.
    boxes_.Clear();
    Set(Tool().ed_out, output_);
    Protect();
    Set(Tool().ed_out, "");
    Protect();
    EXPECT_EQ(boxes_.Records().size(), 1u);
    EXPECT_TRUE(Tool().b3->isEnabled());
    Undo();
    EXPECT_FALSE(FileExists(output_));
}

TEST_F(PasswordToolTest, TheChosenFileFillsBothPathsAndItsFolderIsKept) {
    Open();
    EXPECT_EQ(Tool().StartFolder(), "");
    dialogs_.QueueCancel();
    Tool().SpeedButton2->click();
    EXPECT_EQ(Text(Tool().ed_in), "");
    // A cancelled choice must not even create the settings file.
    EXPECT_FALSE(FileExists(SettingsPath()));

    dialogs_.QueueFile(input_);
    Tool().SpeedButton2->click();
    EXPECT_EQ(Text(Tool().ed_in), input_);
    EXPECT_EQ(Text(Tool().ed_out), output_);
    // The default "?" would show up if the key were absent. The stored folder keeps its closing
    // separator, as Folder() does.
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("common", "DefPasswordFolder", "?"),
              Folder());
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    // The first request is the cancelled one; cancelled choices are recorded too. The reference is
    // used up before the next click adds a request.
    const platform::FilePicker& picker = dialogs_.Requests()[0];
    EXPECT_EQ(picker.title, "Express protect file");
    ASSERT_EQ(picker.filters.size(), 2u);
    EXPECT_EQ(picker.filters[0].patterns, "*.htm; *.sht*; *.php*; *.pht*; *.html; *.shtml");
    EXPECT_EQ(picker.filters[1].patterns, "*.*");
    EXPECT_TRUE(picker.mustExist);

    // The next showing starts the picker in that folder.
    Tool().hide();
    Open();
    dialogs_.QueueCancel();
    Tool().SpeedButton2->click();
    EXPECT_EQ(dialogs_.Requests().back().folder, Folder());

    // A name without a dot.
    const std::string readme = Folder() + "readme";
    WriteFile(readme, "x");
    dialogs_.QueueFile(readme);
    Tool().SpeedButton2->click();
    // With no extension to go before, the suffix is put at the end.
    EXPECT_EQ(Text(Tool().ed_out), readme + "__protected");
}

TEST_F(PasswordToolTest, HideCharsMasksWithStarsAndTheOutputFollowsTheInput) {
    Open();
    EXPECT_TRUE(Tool().cb_hide->isChecked());
    EXPECT_EQ(Tool().ed_pwd->echoMode(), QLineEdit::Password);
    // Echo mode says that the text is masked but not with what, and the character comes from the
    // style. The widget is passed along so that a style set for this edit is the one asked.
    EXPECT_EQ(Tool().ed_pwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                Tool().ed_pwd),
              '*');
    Tool().cb_hide->click();
    EXPECT_EQ(Tool().ed_pwd->echoMode(), QLineEdit::Normal);
    Tool().cb_hide->click();
    EXPECT_EQ(Tool().ed_pwd->echoMode(), QLineEdit::Password);

    Set(Tool().ed_in, "/site/a.htm");
    Set(Tool().ed_out, "/elsewhere/typed.htm");
    // The cursor stands at the end after setText, so the key removes the "m" and leaves
    // /site/a.ht. The output is worked out anew from that, and the path typed into it is lost.
    QTest::keyClick(Tool().ed_in, Qt::Key_Backspace);
    EXPECT_EQ(Text(Tool().ed_out), "/site/a__protected.ht");
    // A missing output file: quoted name, two line feeds, one blank.
    Tool().SpeedButton3->click();
    EXPECT_EQ(boxes_.Shown(),
              (std::vector<std::string>{"\"/site/a__protected.ht\":\n\n File not found"}));
}

TEST_F(PasswordToolTest, EverythingStaysBetweenShowingsFromTheMenu) {
    Activate();
    // The dialog is modal and the trigger does not return until it closes, so the second function
    // does its work while the dialog is open.
    RunModal([&] { Trigger("PasswordprotectHTMLfile1"); },
             [&](QWidget& dialog) {
                 EXPECT_EQ(&dialog, &Tool());
                 EXPECT_EQ(Tool().focusWidget(), Tool().ed_pwd);
                 Fill("secret", input_);
                 Tool().b1->click();
                 QTest::keyClick(&dialog, Qt::Key_Escape);
             });
    EXPECT_TRUE(FileExists(output_));
    QApplication::processEvents();
    // Starts at a value other than the expected one, so the last check cannot pass unless exec()
    // returned mrCancel.
    int result = -1;
    // Shown by exec() this time because the menu item gives no result to look at. The form is the
    // same object, which is why the edits and Undo are still as the first showing left them.
    RunModal([&] { result = Tool().exec(); },
             [&](QWidget&) {
                 EXPECT_EQ(Text(Tool().ed_pwd), "secret");
                 EXPECT_EQ(Text(Tool().ed_in), input_);
                 EXPECT_EQ(Text(Tool().ed_out), output_);
                 EXPECT_TRUE(Tool().b3->isEnabled());
                 Tool().b2->click();
             });
    EXPECT_EQ(result, platform::mrCancel);
    EXPECT_EQ(Item("PasswordprotectHTMLfile1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
}

}  // namespace
}  // namespace veil::app::testing
