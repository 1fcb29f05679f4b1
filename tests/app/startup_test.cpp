// Start-up and shutdown: the unsaved-project question at a close, the start-up timer, the command
// line, a close during a run and the end request.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "frame_fixture.h"
#include "platform/error_box.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

// Takes the main window through start and close and reads the outcome from the window's
// visibility, the recorded message boxes and the settings file, which turns up once an ordinary
// close has gone through. A project counts as unsaved until the start-up timer has run, so tests
// that need a close without the question call FireStartupTimer first. The command line cases build
// an Application of their own from the arguments.
bool Exists(const std::string& path) {
    return platform::FileExists(path);
}

TEST_F(FrameTest, ACloseBeforeTheTimerAsksAboutTheUntitledProject) {
    Start();
    // The box is answered while CloseWindow is still running, so the answer must be queued before
    // the call.
    boxes_.QueueAnswer(platform::mrYes);
    EXPECT_FALSE(CloseWindow());
    ASSERT_EQ(boxes_.Records().size(), 1u);
    const auto& question = boxes_.Records()[0];
    EXPECT_EQ(question.text, "\"Untitled\" is not saved. Do you want to save it?");
    EXPECT_EQ(question.type, platform::mtConfirmation);
    EXPECT_EQ(question.buttons, platform::mbYes | platform::mbNo);
    // Yes keeps the window open and writes nothing, though Save settings is ticked.
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Exists(SettingsPath()));

    boxes_.QueueAnswer(platform::mrNo);
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(Exists(SettingsPath()));
}

TEST_F(FrameTest, TheTimerFiresOnceAfter750msAndClearsTheMarks) {
    Start();
    EXPECT_TRUE(Form().Timer1->isActive());
    EXPECT_EQ(Form().Timer1->interval(), 750);
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form().ProjectSaved(); }, 5000));
    EXPECT_FALSE(Form().Timer1->isActive());
    EXPECT_TRUE(CloseWindow());  // no question now
}

TEST_F(FrameTest, TheRealQuestionBoxIsAnsweredFromInsideItsLoop) {
    Start();
    // Without a recorder the program shows its real QMessageBox, which blocks in its own event
    // loop. RunModal therefore gets the action and, apart from it, the code that answers the
    // dialog.
    platform::SetMessageBoxes(nullptr);
    // Starts as true so that the later check passes only if CloseWindow really returned false.
    bool closed = true;
    RunModal([&] { closed = CloseWindow(); },
             [](QWidget& dialog) {
                 auto* box = qobject_cast<QMessageBox*>(&dialog);
                 ASSERT_NE(box, nullptr);
                 EXPECT_EQ(box->windowTitle().toStdString(), "Untitled - Quorvane Veilmark Pro");
                 EXPECT_EQ(box->text().toStdString(),
                           "\"Untitled\" is not saved. Do you want to save it?");
                 QAbstractButton* yes = box->button(QMessageBox::Yes);
                 ASSERT_NE(yes, nullptr);
                 yes->click();
             });
    platform::SetMessageBoxes(&boxes_);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Form().isVisible());
}

struct CommandLineCase {
    std::vector<std::string> arguments;
    bool express;
    const char* project;  // nullptr: none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    for (const auto& a : c.arguments) {
        *os << "[" << a << "]";
    }
}

class CommandLineTest : public FrameTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, FirstArgumentIsExpressOrAProject) {
    Application app(GetParam().arguments);
    EXPECT_EQ(app.ExpressOnCommandLine(), GetParam().express);
    const auto project = app.ProjectOnCommandLine();
    if (GetParam().project == nullptr) {
        EXPECT_FALSE(project.has_value());
    } else {
        ASSERT_TRUE(project.has_value());
        EXPECT_EQ(*project, GetParam().project);
    }
}

// "-e" counts in either case but only as the whole argument: "-ex" is taken as a project name.
// What follows "-e" is not reported as a project.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
                         ::testing::Values(CommandLineCase{{}, false, nullptr},
                                           CommandLineCase{{"-e", "/site/a.htm"}, true, nullptr},
                                           CommandLineCase{{"-E", "/site/a.htm"}, true, nullptr},
                                           CommandLineCase{{"-e"}, true, nullptr},
                                           CommandLineCase{
                                               {"/p/My site.qvmp"}, false, "/p/My site.qvmp"},
                                           CommandLineCase{{"-ex"}, false, "-ex"}));

TEST_F(FrameTest, TheApplicationTitleStandsUntilTheCaptionIsSet) {
    Create();
    EXPECT_EQ(platform::ApplicationTitle(), "Quorvane Veilmark PRO");
    Form().show();
    EXPECT_EQ(platform::ApplicationTitle(), "Untitled - Quorvane Veilmark Pro");
}

TEST_F(FrameTest, ACloseDuringARunStopsItAndClosesWhenItHasEnded) {
    Start();
    FireStartupTimer();
    // Only the flag is set, so the close sees a run while the test decides when it ends.
    Form().SetRunInProgress(true);
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Form().StopRequested());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Exists(SettingsPath()));
    Form().SetRunInProgress(false);
    // The earlier close request is still pending and is carried out without a second CloseWindow;
    // it may come from the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form().isVisible(); }, 2000));
    EXPECT_TRUE(Exists(SettingsPath()));
}

TEST_F(FrameTest, TheEndRequestEndsTheLoopWithoutTheCloseSteps) {
    Start();
    App().Terminate();
    // Plain QApplication::quit() has no effect before exec(), so this also shows that a request
    // made before the loop starts is not lost.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(boxes_.Records().empty());  // no question although the project is unsaved
    EXPECT_FALSE(Exists(SettingsPath()));
}

TEST_F(FrameTest, ExitButtonAndMenuItemClose) {
    Start();
    FireStartupTimer();
    Click("Button2");
    EXPECT_FALSE(Form().isVisible());
    Form().show();
    FireStartupTimer();
    Trigger("e1");
    EXPECT_FALSE(Form().isVisible());
}

}  // namespace
}  // namespace veil::app::testing
