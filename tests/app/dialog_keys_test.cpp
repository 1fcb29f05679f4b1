// Enter in every dialog, pressed on the focused widget as a user's keys arrive: it presses the
// button that has the focus, and the default button only from a control that is not a button.

#include <filesystem>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/about.h"
#include "app/addfolderdlg.h"
#include "app/alreadyProtected.h"
#include "app/express.h"
#include "app/fBrowser.h"
#include "app/newWiz.h"
#include "app/pp_select.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "app/qintro.h"
#include "frame_fixture.h"
#include "localisation/first_run.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

using platform::FileExists;

// Goes into the result column of a case that Enter must not close. How such a dialog ends later is
// not compared.
constexpr int kStaysOpen = -1;

// Starts the program with a small page to protect in the folder "site" and with the intro's slides
// in place, so that one run can go through all the dialogs. output_ is the name that the tools
// propose for input_.
class DialogKeysTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        CopySlides();
        std::filesystem::create_directories(Folder() + "site");
        input_ = Folder() + "site/index.htm";
        output_ = Folder() + "site/index__protected.htm";
        WriteFile(input_, "<html><head></head><body><p>Hello</p></body></html>");
        Start();
        FireStartupTimer();
    }
    // The last argument of the latest start, or the empty string if there is none, so that a help
    // page never opened fails the comparison instead of reading from an empty list. The cases do
    // not clear the starts; each help case therefore expects a page of its own.
    std::string LastStart() const {
        return starter_.Starts().empty() || starter_.Starts().back().args.empty()
                   ? std::string()
                   : starter_.Starts().back().args.back();
    }

    std::string input_;
    std::string output_;
};

// One row of the table below. Both functions default to doing nothing, so a row may end after its
// result.
struct EnterCase {
    QDialog* dialog;
    const char* control;  // the control Tab reaches and Enter is pressed on
    int result;           // the modal result Enter ends the dialog with, or kStaysOpen
    std::function<void()> prepare = [] {};  // inside the dialog, before the first Tab
    std::function<void()> check = [] {};    // after Enter: what the control's action did
    bool back = false;                      // reached by Shift+Tab
};

// All rows run in one program and share its dialogs and files, in the order of the table. What a
// row needs must therefore be set by its own prepare function, not taken from the row before.
TEST_F(DialogKeysTest, EnterPressesTheFocusedButtonAndTheDefaultOnlyFromOtherControls) {
    TaddFolder& add = *App().addFolder();
    TfolderBrowser& browser = *App().folderBrowser();
    TexpressForm& express = *App().expressForm();
    TPwdProtForm& password = *App().PwdProtForm();
    TqintroForm& intro = *App().qintroForm();
    TClpProtForm& clip = *App().ClpProtForm();
    TppForm& picker = *App().ppForm();
    TreprForm& prompt = *App().reprForm();
    TForm2& about = *App().Form2();
    TnewForm& wizard = *App().newForm();
    localisation::TfirstForm& first = *App().firstForm();

    const auto readyToEncrypt = [&] {
        // Without the old output Encrypt has no overwrite question to ask, and a file found
        // afterwards must come from this row.
        std::filesystem::remove(output_);
        express.Edit1->setText(platform::ToScreen(input_));
    };
    const auto encrypted = [&] {
        readyToEncrypt();
        // Clicked directly, so that the Enter under test is left for Undo, which needs an output
        // to delete.
        express.Button1->click();
        // A failed assertion leaves only this lambda; the row itself goes on.
        ASSERT_TRUE(FileExists(output_));
    };
    const auto written = [&] {
        EXPECT_TRUE(FileExists(output_));
        EXPECT_TRUE(express.Button3->isEnabled());
    };
    const auto readyToProtect = [&] {
        std::filesystem::remove(output_);
        password.ed_pwd->setText(QStringLiteral("pw"));
        password.ed_in->setText(platform::ToScreen(input_));
    };
    const auto protectedPage = [&] {
        readyToProtect();
        password.b1->click();
        ASSERT_TRUE(FileExists(output_));
    };
    const auto shownHelp = [&](const std::string& page) {
        // The page is captured by copy, because the argument is a temporary that is gone when the
        // check runs.
        return [this, page] {
            EXPECT_EQ(LastStart(), Folder() + "help" + page);
            EXPECT_FALSE(FileExists(output_));  // the default button did not run
        };
    };
    // The clipboard tool's encoding draws anew each time: a change shows that Encrypt ran.
    QString encoding;
    const auto readyToEncode = [&clip, &encoding] {
        // Setting the text encodes it at once, so the script read next belongs to this text. Its
        // length makes it unlikely that two encodings are alike by chance.
        clip.ed_orig->setPlainText(
            QStringLiteral("<p>Some text to encode, <b>long</b> enough</p>"));
        encoding = clip.ed_enc->toPlainText();
        // Tab stays in the text boxes; the buttons are reached back from the list.
        clip.tb_type->setFocus(Qt::MouseFocusReason);
    };
    const auto encodedAgain = [&clip, &encoding] {
        EXPECT_NE(clip.ed_enc->toPlainText(), encoding);
    };
    const auto twoLines = [&picker] {
        picker.ClearFiles();
        picker.AddFile("a.htm");
        picker.AddFile("b.htm");
        // Only the first line is ticked, so that the three outcomes differ: bt_sa gives true and
        // true, bt_da false and false, and bt_Help leaves true and false.
        picker.SetChecked(0, true);
    };
    const auto ticked = [&picker](bool line1, bool line2) {
        return [&picker, line1, line2] {
            EXPECT_EQ(picker.Checked(0), line1);
            EXPECT_EQ(picker.Checked(1), line2);
        };
    };
    const auto withSiteRoot = [&wizard] { wizard.Edit2->setText(QStringLiteral("/site")); };
    const auto onPage = [&wizard](QFrame* page) {
        return [&wizard, page] {
            for (const QFrame* panel :
                 {wizard.Panel1, wizard.Panel2, wizard.Panel3, wizard.Panel4}) {
                // All four panels are compared, so a page left visible behind the right one fails
                // too.
                EXPECT_EQ(panel->isVisible(), panel == page) << panel->objectName().toStdString();
            }
        };
    };
    const auto onSlide = [&intro](int slide) {
        return [&intro, slide] { EXPECT_EQ(intro.SlideNo(), slide); };
    };

    // Rows on an edit, a check box or a list show the default button at work: Edit1 of the first
    // dialog ends it with 1, as Button1 does, while Button2 gives its own 2. A button that keeps
    // its dialog open needs a check that would fail had the default button run instead.
    const EnterCase cases[] = {
        {&add, "Button1", 1},
        {&add, "Button2", 2},
        {&add, "Button3", kStaysOpen, [] {},
         [this] {
             ASSERT_EQ(boxes_.Shown().size(), 1u);
             EXPECT_EQ(boxes_.Shown()[0].rfind("In this window you must choose a folder", 0), 0u);
             // Cleared because the password dialog's Help row, further down, expects no box on
             // record at all.
             boxes_.Clear();
         }},
        {&add, "Edit1", 1},
        {&add, "CheckBox1", 1},
        {&browser, "Button1", 1},
        {&browser, "Button2", 2},
        {&browser, "DriveComboBox1", 1},
        {&express, "Button1", kStaysOpen, readyToEncrypt, written},
        {&express, "Edit2", kStaysOpen, readyToEncrypt, written},
        {&express, "Button2", 2, readyToEncrypt},
        {&express, "Button3", kStaysOpen, encrypted,
         [&] {
             // The default button would have written this file, not removed it.
             EXPECT_FALSE(FileExists(output_));
             EXPECT_FALSE(express.Button3->isEnabled());
         }},
        {&express, "bt_F1", kStaysOpen, readyToEncrypt, shownHelp("/express.htm")},
        {&password, "b1", kStaysOpen, readyToProtect, [&] { EXPECT_TRUE(FileExists(output_)); }},
        {&password, "ed_in", kStaysOpen, readyToProtect, [&] { EXPECT_TRUE(FileExists(output_)); }},
        {&password, "b2", 2, readyToProtect},
        {&password, "b3", kStaysOpen, protectedPage,
         [&] {
             EXPECT_FALSE(FileExists(output_));
             EXPECT_FALSE(password.b3->isEnabled());
         }},
        // Help has no action: nothing is written and nothing is said.
        {&password, "bt_F1", kStaysOpen, readyToProtect,
         [&] {
             EXPECT_FALSE(FileExists(output_));
             EXPECT_TRUE(boxes_.Records().empty());
         }},
        {&intro, "Button2", kStaysOpen, [] {}, onSlide(2)},
        {&intro, "Button1", kStaysOpen,
         [&] {
             // Two steps lead from slide 1 to slide 3, so Enter on Button1 must go back to 2. Had
             // it pressed Button2 instead, the slide would not be 2.
             intro.Button2->click();
             intro.Button2->click();
         },
         onSlide(2)},
        {&intro, "Button3", 1},
        {&clip, "bt_Enc", kStaysOpen, readyToEncode, encodedAgain, true},
        {&clip, "bt_Close", 2, readyToEncode, [] {}, true},
        {&clip, "bt_Help", kStaysOpen, readyToEncode,
         [&clip, &encoding] { EXPECT_EQ(clip.ed_enc->toPlainText(), encoding); }, true},
        {&clip, "tb_type", kStaysOpen, readyToEncode, encodedAgain},
        {&picker, "bt_OK", 1, twoLines},
        {&picker, "bt_Esc", 2, twoLines},
        {&picker, "bt_Help", kStaysOpen, twoLines, ticked(true, false)},
        {&picker, "bt_sa", kStaysOpen, twoLines, ticked(true, true)},
        {&picker, "bt_da", kStaysOpen, twoLines, ticked(false, false)},
        {&picker, "lb_files", 1, twoLines},
        {&prompt, "Button1", platform::mrYes},
        {&prompt, "Button2", platform::mrNo},
        {&prompt, "Button3", platform::mrYesToAll},
        {&prompt, "Button4", platform::mrNoToAll},
        {&about, "Button1", 1},
        {&first, "Button1", 1},
        {&first, "Button2", kStaysOpen, [] {},
         [this] { EXPECT_EQ(LastStart(), Folder() + "help/index.htm"); }},
        {&first, "ed_lang", 1},
        {&wizard, "Button2", kStaysOpen, withSiteRoot, onPage(wizard.Panel2)},
        {&wizard, "Button1", kStaysOpen,
         [&] {
             // Brings the wizard to Panel2 first, since a step back can only be seen from there.
             withSiteRoot();
             wizard.Button2->click();
         },
         onPage(wizard.Panel1)},
        {&wizard, "bt_Esc", 2},
        {&wizard, "bt_hlp", kStaysOpen, withSiteRoot,
         [&] {
             EXPECT_EQ(LastStart(), Folder() + "help/new_pr.htm");
             // Button2 would have turned to Panel2, so the first page still showing means that
             // only the help was opened.
             EXPECT_TRUE(wizard.Panel1->isVisible());
         }},
        {&wizard, "cb_Again", kStaysOpen, withSiteRoot, onPage(wizard.Panel2)},
    };
    for (const EnterCase& c : cases) {
        // Names the dialog and the control in each failure, as all rows share the same lines of
        // code.
        SCOPED_TRACE(c.dialog->objectName().toStdString() + " " + c.control);
        auto* control = c.dialog->findChild<QWidget*>(QString::fromLatin1(c.control));
        // Stops the whole test at a misspelt name, before the null pointer is used.
        ASSERT_NE(control, nullptr);
        const int result = ExecModal(*c.dialog, [&](QDialog& d) {
            // Keys go to the widget that has the focus, so the dialog must have it before the
            // first Tab. The prepare function comes after this because it may move the focus
            // itself, as the clipboard rows do.
            WaitForFocus(d);
            c.prepare();
            TabTo(control, c.back);
            PressEnter();
            if (c.result == kStaysOpen) {
                EXPECT_TRUE(d.isVisible());
                // Runs while the dialog is still open: once it is hidden, isVisible() is false for
                // all its panels.
                c.check();
            } else {
                EXPECT_FALSE(d.isVisible());
            }
        });
        // A dialog that stayed open was ended by something other than Enter, so its result proves
        // nothing.
        if (c.result != kStaysOpen) {
            EXPECT_EQ(result, c.result);
        }
    }
}

}  // namespace
}  // namespace veil::app::testing
