// The re-protection prompt and the password file picker: their answers, keys and close box.

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/alreadyProtected.h"
#include "app/pp_select.h"
#include "frame_fixture.h"
#include "platform/message_boxes.h"

namespace veil::app::testing {
namespace {

// Starts the program and works on its own two dialogs. They are shown again and again within a
// test, so what one showing leaves behind, such as the ticks, is there at the next.
class RunDialogsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        FireStartupTimer();
    }
    // Both dialogs are fetched from App() at each call, so no test holds a reference across a
    // second Start.
    TreprForm& Prompt() { return *App().reprForm(); }
    TppForm& Picker() { return *App().ppForm(); }
    // Shows a dialog modally, lets act work on it and returns its result.
    int Answer(QDialog& dialog, const std::function<void(QDialog&)>& act) {
        return ExecModal(dialog, act);
    }
    // Throws on a missing button because the fatal assertions of the test library can be used only
    // in functions that return nothing, and a null result would crash in the caller.
    static QPushButton* ButtonOf(QDialog& dialog, const char* name) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        if (button == nullptr) {
            throw std::runtime_error(std::string("no button ") + name);
        }
        return button;
    }
    // Replaces the whole list. The entries come in unticked, whatever was ticked before.
    void FillPicker(std::initializer_list<const char*> entries) {
        Picker().ClearFiles();
        for (const char* entry : entries) {
            Picker().AddFile(entry);
        }
    }
    std::vector<bool> Ticks() {
        std::vector<bool> ticks;
        for (int i = 0; i < Picker().FileCount(); ++i) {
            ticks.push_back(Picker().Checked(i));
        }
        return ticks;
    }
};

TEST_F(RunDialogsTest, PromptAnswersWithItsFourButtons) {
    const std::pair<const char*, int> answers[] = {
        {"Button1", platform::mrYes},
        {"Button2", platform::mrNo},
        {"Button3", platform::mrYesToAll},
        {"Button4", platform::mrNoToAll},
    };
    // The same prompt is shown four times, so this also checks that an earlier answer does not
    // stick to the next showing.
    for (const auto& [name, result] : answers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Answer(Prompt(), [&](QDialog& d) { ButtonOf(d, name)->click(); }), result);
    }
    EXPECT_EQ(Prompt().windowTitle(), QStringLiteral("Confirm re-protection"));
    EXPECT_EQ(Prompt().size(), QSize(397, 173));
    // Without this flag the title bar offers no close box, so one of the four buttons has to be
    // chosen.
    EXPECT_FALSE(Prompt().windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Prompt().Button4->geometry(), QRect(304, 136, 75, 25));
    EXPECT_EQ(Prompt().Memo1->geometry(), QRect(96, 64, 281, 33));
    EXPECT_TRUE(Prompt().Memo1->isReadOnly());
    for (QWidget* marked : std::initializer_list<QWidget*>{
             Prompt().Label1, Prompt().Label2, Prompt().Label5, Prompt().Button1, Prompt().Button2,
             Prompt().Button3, Prompt().Button4}) {
        EXPECT_EQ(marked->property("tag").toInt(), 4) << marked->objectName().toStdString();
    }
    // The memo is the one without the property. In the language test below its text stays unset
    // although the language file has a line for it.
    EXPECT_FALSE(Prompt().Memo1->property("tag").isValid());
}

TEST_F(RunDialogsTest, PromptTakesEnterForTheFocusedButtonAndIgnoresEscAndClose) {
    // Enter right after it opens: Yes. The key goes where the focus is once the prompt is the
    // active window; a loaded machine may show it some event turns before it activates.
    EXPECT_EQ(Answer(Prompt(),
                     [](QDialog& d) {
                         ASSERT_TRUE(QTest::qWaitFor(
                             [&d] {
                                 return d.isActiveWindow() &&
                                        QApplication::focusWidget() != nullptr &&
                                        d.isAncestorOf(QApplication::focusWidget());
                             },
                             10000));
                         // The key goes to whichever widget has the focus, not to a named button,
                         // so the result shows which button the prompt starts on.
                         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                     }),
              platform::mrYes);
    // Esc and a close asked for by the window manager give no answer; the prompt stays.
    EXPECT_EQ(Answer(Prompt(),
                     [](QDialog& d) {
                         QTest::keyClick(&d, Qt::Key_Escape);
                         EXPECT_TRUE(d.isVisible());
                         // close() returns false when the dialog turns the request down. Button2
                         // is then clicked because the modal loop would otherwise not end.
                         EXPECT_FALSE(d.close());
                         EXPECT_TRUE(d.isVisible());
                         ButtonOf(d, "Button2")->click();
                     }),
              platform::mrNo);
    // Enter on another focused button presses that one.
    EXPECT_EQ(Answer(Prompt(),
                     [](QDialog& d) {
                         ButtonOf(d, "Button3")->setFocus();
                         QTest::keyClick(ButtonOf(d, "Button3"), Qt::Key_Return);
                     }),
              platform::mrYesToAll);
}

TEST_F(RunDialogsTest, PickerSelectsAndDeselectsAllAndAnswersOkOrCancel) {
    FillPicker({"index.htm", "a.htm", "docs/b.htm"});
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
    // The list is mixed before Select All, {false, true, false}, so a button that merely flipped
    // each tick would leave the middle one off and fail.
    Picker().SetChecked(1, true);
    EXPECT_EQ(Answer(Picker(),
                     [](QDialog& d) {
                         ButtonOf(d, "bt_sa")->click();
                         ButtonOf(d, "bt_OK")->click();
                     }),
              platform::mrOk);
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Answer(Picker(),
                     [](QDialog& d) {
                         // This showing begins with all three ticked, as the last one left them.
                         ButtonOf(d, "bt_da")->click();
                         ButtonOf(d, "bt_Help")->click();  // does nothing
                         EXPECT_TRUE(d.isVisible());
                         ButtonOf(d, "bt_Esc")->click();
                     }),
              platform::mrCancel);
    // Cancel does not bring back the ticks from before the showing: what Deselect All did remains,
    // so a caller has to look at the result and not at the ticks.
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Picker().File(2), "docs/b.htm");

    // An empty list: the two buttons do nothing, OK still answers 1.
    FillPicker({});
    EXPECT_EQ(Answer(Picker(),
                     [](QDialog& d) {
                         ButtonOf(d, "bt_sa")->click();
                         ButtonOf(d, "bt_da")->click();
                         ButtonOf(d, "bt_OK")->click();
                     }),
              platform::mrOk);
}

TEST_F(RunDialogsTest, PickerCloseBoxIsCancelEscDoesNothingEnterIsOk) {
    FillPicker({"a.htm"});
    // Unlike the prompt, the picker accepts the close and answers as its Cancel button does.
    EXPECT_EQ(Answer(Picker(), [](QDialog& d) { EXPECT_TRUE(d.close()); }), platform::mrCancel);
    EXPECT_EQ(Answer(Picker(),
                     [](QDialog& d) {
                         // A plain QDialog is rejected by Escape, so the check that it is still
                         // visible proves the key is held back.
                         QTest::keyClick(&d, Qt::Key_Escape);
                         EXPECT_TRUE(d.isVisible());
                         // Sent to the dialog itself and not to a button, so it is the default
                         // button, bt_OK, that answers.
                         QTest::keyClick(&d, Qt::Key_Return);
                     }),
              platform::mrOk);
    EXPECT_EQ(Picker().windowTitle(), QStringLiteral("Password protect"));
    EXPECT_TRUE(Picker().bt_OK->isDefault());
    EXPECT_EQ(Picker().lb_files->geometry(), QRect(16, 48, 217, 153));
    // The tab order: the list, OK, Cancel, Help, Select All, Deselect All.
    QWidget* at = Picker().lb_files;
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        order.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
        // Passes over what the Tab key would not stop at and the unnamed inner widgets that Qt
        // places in the chain.
        while (at->focusPolicy() == Qt::NoFocus || at->objectName().isEmpty()) {
            at = at->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lb_files", "bt_OK", "bt_Esc", "bt_Help", "bt_sa",
                                               "bt_da"}));
}

// Each dialog reads its own section, [repr] or [pp], and keeps its built-in text for what the
// section leaves out, as Button1 and bt_sa show. The key bt_Ok reaches the widget bt_OK, so letter
// case does not matter in key names.
TEST_F(RunDialogsTest, BothTakeTheirTextsFromTheChosenLanguage) {
    std::filesystem::create_directories(Folder() + "Lang");
    WriteFile(Folder() + "Lang/Deutsch.lng",
              "[repr]\r\ncapt=Nochmals?\r\nLabel1=Achtung!\r\nButton3=Ja, alle\r\n"
              "Memo1=never\r\n"
              "[pp]\r\ncapt=Kennwort\r\nbt_Ok=Gut\r\nbt_da=&Keine\r\n");
    // The language is picked up at start-up, so the settings have to be on disk before the second
    // Start.
    WriteFile(SettingsPath(), "[main]\r\nlang=Deutsch\r\n[Common]\r\nuseNPW=0\r\n");
    Start();
    EXPECT_EQ(Prompt().windowTitle(), QStringLiteral("Nochmals?"));
    EXPECT_EQ(Prompt().Label1->text(), QStringLiteral("Achtung!"));
    EXPECT_EQ(Prompt().Button3->text(), QStringLiteral("Ja, alle"));
    EXPECT_EQ(Prompt().Button1->text(), QStringLiteral("&Yes"));
    // The file holds Memo1=never, yet the memo stays empty: its line is not applied.
    EXPECT_EQ(Prompt().Memo1->toPlainText(), QString());
    // The picker follows at its next showing.
    FillPicker({});
    // The picker is shown once and closed before its texts are read, since they change only when
    // it is shown.
    EXPECT_EQ(Answer(Picker(), [](QDialog& d) { ButtonOf(d, "bt_OK")->click(); }), platform::mrOk);
    EXPECT_EQ(Picker().windowTitle(), QStringLiteral("Kennwort"));
    EXPECT_EQ(Picker().bt_OK->text(), QStringLiteral("Gut"));
    EXPECT_EQ(Picker().bt_da->text(), QStringLiteral("&Keine"));
    EXPECT_EQ(Picker().bt_sa->text(), QStringLiteral("&Select All"));
}

}  // namespace
}  // namespace veil::app::testing
