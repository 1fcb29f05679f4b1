// Express protection: Encrypt with the overwrite question and the main window's options, Undo,
// the file choice, the view and help buttons, and the start with "-e".

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/express.h"
#include "app/help.h"
#include "engine/protect.h"
#include "frame_fixture.h"
#include "hang_guard.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace veil::app::testing {
namespace {

using platform::FileExists;

class ExpressTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        platform::SetShellOpener(&opener_);
        input_ = Folder() + "index.htm";
        output_ = Folder() + "index__protected.htm";
        WriteFile(input_, "<html><head></head><body><p>Hello</p></body></html>");
    }
    void TearDown() override {
        platform::SetShellOpener(nullptr);
        FrameTest::TearDown();
    }

    TexpressForm& Tool() { return *App().expressForm(); }
    void Open() {
        Tool().show();
        QApplication::processEvents();
    }
    void Set(QLineEdit* edit, const std::string& text) { edit->setText(platform::ToScreen(text)); }
    std::string Text(QLineEdit* edit) { return platform::FromScreen(edit->text()); }
    void Encrypt() { Tool().Button1->click(); }
    bool IsProtected(const std::string& path) {
        return ReadFile(path).find(engine::kProtectedMarker) != std::string::npos;
    }

    platform::RecordingShellOpener opener_;
    std::string input_;
    std::string output_;
};

TEST_F(ExpressTest, EncryptWritesWithTheMainWindowsOptionsAndAsksBeforeOverwriting) {
    Start();
    Tick("check_Copy", true);
    Type("edit_Copy", QStringLiteral("Made by us"));
    FireStartupTimer();  // the marks of the changes above cleared
    Open();
    Set(Tool().Edit1, input_);
    EXPECT_EQ(Text(Tool().Edit2), output_);
    Encrypt();
    ASSERT_TRUE(IsProtected(output_));
    EXPECT_NE(ReadFile(output_).find("<!--Made by us-->"), std::string::npos);
    EXPECT_TRUE(Tool().Button3->isEnabled());
    EXPECT_TRUE(boxes_.Records().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The second press finds the output and asks; No writes nothing.
    WriteFile(output_, "kept");
    boxes_.QueueAnswer(platform::mrNo);
    Encrypt();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].text, " \"" + output_ + "\" already exists. Continue anyway?");
    EXPECT_EQ(boxes_.Records()[0].type, platform::mtConfirmation);
    EXPECT_EQ(boxes_.Records()[0].buttons, platform::mbYesNo);
    EXPECT_EQ(ReadFile(output_), "kept");
    boxes_.QueueAnswer(platform::mrYes);
    Encrypt();
    EXPECT_TRUE(IsProtected(output_));
    // Nothing of the main window changes: no result, no change mark.
    EXPECT_EQ(Find<QListWidget>("resList")->count(), 0);
    EXPECT_TRUE(Form().ProjectSaved());
}

TEST_F(ExpressTest, AnInputThatIsNoFileIsRefusedAndTheTrimmedNameProposedAnew) {
    Start();
    Open();
    for (const std::string& input :
         {std::string(), std::string("   "), Folder(), Folder() + "missing.htm"}) {
        Set(Tool().Edit1, input);
        Encrypt();
    }
    EXPECT_EQ(boxes_.Shown(), std::vector<std::string>(4, "Enter correct file name to protect"));
    EXPECT_FALSE(Tool().Button3->isEnabled());

    // Blanks around the input: trimmed, and the output proposed again from the trimmed name.
    boxes_.Clear();
    Set(Tool().Edit1, input_ + " ");
    Set(Tool().Edit2, Folder() + "typed.htm");
    Encrypt();
    EXPECT_EQ(Text(Tool().Edit1), input_);
    EXPECT_EQ(Text(Tool().Edit2), output_);
    EXPECT_TRUE(IsProtected(output_));
    EXPECT_FALSE(FileExists(Folder() + "typed.htm"));
    // Without blanks a typed output name stays.
    Set(Tool().Edit2, Folder() + "typed.htm");
    Encrypt();
    EXPECT_TRUE(IsProtected(Folder() + "typed.htm"));
    // Clearing the input proposes "__protected".
    Set(Tool().Edit1, "");
    EXPECT_EQ(Text(Tool().Edit2), "__protected");
}

TEST_F(ExpressTest, AWidthThatIsNoNumberGoesToTheErrorBoxAndWritesNothing) {
    Start();
    Type("edit_width", QStringLiteral("abc"));
    Open();
    Set(Tool().Edit1, input_);
    Encrypt();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_NE(boxes_.Records()[0].text.find("'abc' is not a valid integer value"),
              std::string::npos)
        << boxes_.Records()[0].text;
    EXPECT_FALSE(FileExists(output_));
    EXPECT_FALSE(Tool().Button3->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An output that cannot be written: the transformer's error, Undo as it was.
    boxes_.Clear();
    Type("edit_width", QStringLiteral("40"));
    Set(Tool().Edit2, "");
    Encrypt();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].kind, platform::AnsweringMessageBoxes::Kind::error);
    EXPECT_FALSE(Tool().Button3->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExpressTest, UndoDeletesTheLastOutputOnceWhateverTheEditShows) {
    Start();
    Open();
    Set(Tool().Edit1, input_);
    Encrypt();
    Tool().Button3->click();
    EXPECT_FALSE(FileExists(output_));
    EXPECT_FALSE(Tool().Button3->isEnabled());  // a second Undo is not possible

    Encrypt();
    const std::string other = Folder() + "other.htm";
    WriteFile(other, "not written by Encrypt");
    Set(Tool().Edit2, other);
    Tool().Button3->click();
    EXPECT_FALSE(FileExists(output_));
    EXPECT_EQ(ReadFile(other), "not written by Encrypt");
    EXPECT_TRUE(boxes_.Shown().empty());

    // The output equal to the input: asked, rewritten in place, and Undo refuses to delete it.
    Set(Tool().Edit2, input_);
    boxes_.QueueAnswer(platform::mrYes);
    Encrypt();
    EXPECT_TRUE(IsProtected(input_));
    boxes_.Clear();
    Tool().Button3->click();
    EXPECT_TRUE(FileExists(input_));
    EXPECT_TRUE(Tool().Button3->isEnabled());
    EXPECT_EQ(boxes_.Shown(),
              (std::vector<std::string>{"Can't delete the file: \"" + input_ + "\"."}));

    // An already protected page is protected again without a question.
    boxes_.Clear();
    Set(Tool().Edit2, output_);
    Encrypt();
    EXPECT_TRUE(boxes_.Records().empty());
    EXPECT_TRUE(IsProtected(output_));
}

TEST_F(ExpressTest, TheChosenFileAndItsFolderTheViewsAndHelp) {
    Start();
    Open();
    dialogs_.QueueFile(input_);
    Tool().SpeedButton2->click();
    EXPECT_EQ(Text(Tool().Edit1), input_);
    EXPECT_EQ(Text(Tool().Edit2), output_);
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Common", "DefExpressFolder", "?"),
              Folder());
    Tool().hide();
    Open();
    EXPECT_EQ(Tool().StartFolder(), Folder());
    dialogs_.QueueCancel();
    Tool().SpeedButton2->click();
    EXPECT_EQ(dialogs_.Requests().back().folder, Folder());
    EXPECT_EQ(Text(Tool().Edit1), input_);

    Tool().SpeedButton1->click();
    EXPECT_EQ(opener_.Opened().size(), 1u);
    Tool().SpeedButton3->click();  // no output yet
    Set(Tool().Edit1, "   ");
    Tool().SpeedButton1->click();
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{
                                  "\"" + output_ + "\":\n\n  File not found",
                                  "Enter file name in the nearest text field",
                              }));

    starter_.Clear();
    Tool().bt_F1->click();
    Tool().hide();
    RunModal([&] { Tool().exec(); }, [&](QWidget&) { QTest::keyClick(Tool().Edit1, Qt::Key_F1); });
    ASSERT_EQ(starter_.Starts().size(), 2u);
    for (const auto& start : starter_.Starts()) {
        EXPECT_EQ(start.args, (std::vector<std::string>{HelpTopicPath("/express.htm")}));
    }
}

TEST_F(ExpressTest, WithoutTheCommandLineTheBoxIsHiddenAndItsRowCutOff) {
    Start();
    EXPECT_FALSE(Tool().cb_clap->isVisibleTo(&Tool()));
    EXPECT_EQ(Tool().height(), TexpressForm::kClientHeight - TexpressForm::kClapRowHeight);
    Activate();
    bool shown = false;
    RunModal([&] { Trigger("Expressprotect1"); },
             [&](QWidget& dialog) {
                 shown = &dialog == &Tool();
                 EXPECT_EQ(Tool().focusWidget(), Tool().Edit1);
                 QTest::keyClick(&dialog, Qt::Key_Escape);
             });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Tool().isVisible());
    EXPECT_FALSE(App().TerminateRequested());
}

// A start with "-e": the dialog runs while the windows are created, before the main window is
// visible; with the box left ticked the program ends once its loop runs.
class ExpressStartTest : public ExpressTest {
  protected:
    // Creates the windows with these arguments; act runs inside the express dialog.
    void CreateWithDialog(std::vector<std::string> arguments,
                          const std::function<void(TexpressForm&)>& act) {
        RunModal([&] { Create(std::move(arguments)); },
                 [&](QWidget& dialog) {
                     auto* express = qobject_cast<TexpressForm*>(&dialog);
                     ASSERT_NE(express, nullptr);
                     EXPECT_TRUE(express->cb_clap->isVisible());
                     EXPECT_FALSE(Form().isVisible());
                     act(*express);
                 });
    }
    // Runs the message loop as the program does; true when it ended by itself.
    bool RunEnds() {
        HangGuard guard;
        EXPECT_EQ(App().Run(), 0);
        return !guard.Hung();
    }
};

TEST_F(ExpressStartTest, TheBoxLeftTickedEndsTheProgramWithoutTheCloseSteps) {
    CreateWithDialog({"-e", input_}, [&](TexpressForm& express) {
        EXPECT_EQ(Text(express.Edit1), input_);
        EXPECT_EQ(Text(express.Edit2), output_);
        express.Button1->click();
        express.Button2->click();
    });
    EXPECT_TRUE(IsProtected(output_));
    EXPECT_TRUE(App().TerminateRequested());
    EXPECT_TRUE(RunEnds());
    EXPECT_TRUE(boxes_.Records().empty());  // no question although the project is unsaved
    EXPECT_FALSE(FileExists(SettingsPath()));
}

TEST_F(ExpressStartTest, EndsAlsoOnAFirstStartAndWithoutEncrypt) {
    WriteFile(Folder() + kFirstRunMarker, "");
    CreateWithDialog({"-E", input_}, [](TexpressForm& express) { express.Button2->click(); });
    EXPECT_TRUE(RunEnds());
    EXPECT_FALSE(FileExists(output_));
    EXPECT_TRUE(boxes_.Records().empty());
    EXPECT_FALSE(FileExists(SettingsPath()));
    // The language question was never answered: the next start asks it.
    EXPECT_TRUE(FileExists(Folder() + kFirstRunMarker));
}

// The box's long text on its row shows whole, in the built-in English and in the German that
// ships with the program.
class ExpressBoxText : public ExpressStartTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(ExpressBoxText, ShowsWholeOnItsRow) {
    const std::string language = GetParam();
    if (!language.empty()) {
        WriteLanguage(language, ReadFile(std::string(QT_TESTCASE_SOURCEDIR) + "/../../data/Lang/" +
                                         language + ".lng"));
        ChooseLanguage(language);
    }
    CreateWithDialog({"-e", input_}, [&](TexpressForm& express) {
        const QCheckBox& box = *express.cb_clap;
        EXPECT_TRUE(box.text().startsWith(language.empty() ? "Close the program" : "Programm"))
            << box.text().toStdString();
        EXPECT_LE(box.sizeHint().width(), box.width());
        EXPECT_TRUE(express.rect().contains(box.geometry()));
        express.Button2->click();
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, ExpressBoxText, ::testing::Values("", "Deutsch"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                             return *test.param == '\0' ? std::string("English")
                                                        : std::string(test.param);
                         });

TEST_F(ExpressStartTest, TheBoxUntickedLetsTheProgramGoOn) {
    CreateWithDialog({"-e"}, [](TexpressForm& express) {
        EXPECT_EQ(express.Edit1->text(), QString());
        EXPECT_EQ(express.Edit2->text(), QString());
        express.cb_clap->click();
        QTest::keyClick(&express, Qt::Key_Escape);
    });
    EXPECT_FALSE(App().TerminateRequested());
    Form().show();
    QApplication::processEvents();
    FireStartupTimer();
    EXPECT_TRUE(Form().isVisible());
    // The box stays visible at later showings.
    EXPECT_TRUE(Tool().cb_clap->isVisibleTo(&Tool()));
    EXPECT_EQ(Tool().height(), TexpressForm::kClientHeight);
}

}  // namespace
}  // namespace veil::app::testing
