// The new-project wizard: its page flow and the Next caption with and without a language file,
// Enter alone up to Finish, Cancel and the answers kept between showings, Help and F1, and "Use
// New Project Wizard on start" between the settings file, the start-up timer and the wizard.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/newWiz.h"
#include "frame_fixture.h"
#include "platform/ini_file.h"

namespace veil::app::testing {
namespace {

// Drives the real wizard dialog through its four pages and checks page, captions, focus, answers
// and result, then how its start-up box travels between the settings file and the dialog. Show()
// runs the dialog modally and hands it to a function that acts as the user; a result of 1 means
// finished and 2 cancelled. The one wizard object lives as long as the application, so answers
// from one showing are still there in the next. Most tests fire the start-up timer before their
// own Show(), so that a wizard opened by the timer can't get in the way.
class WizardTest : public FrameTest {
  protected:
    TnewForm& Wizard() { return *App().newForm(); }

    // Shows the wizard modally and runs act inside it; answers the modal result.
    int Show(const std::function<void(TnewForm&)>& act) {
        // Neither way of ending the dialog gives -1, so this value shows that exec never returned
        // a result.
        int result = -1;
        RunModal([&] { result = Wizard().exec(); },
                 [&](QWidget& dialog) {
                     // ASSERT leaves only this inner function. If another dialog is on top, act is
                     // skipped and the test fails.
                     ASSERT_EQ(&dialog, &Wizard());
                     act(Wizard());
                 });
        return result;
    }

    // The one panel shown: 1 to 4, or 0 when not exactly one is.
    static int Page(const TnewForm& w) {
        // Counts the visible panels as well as noting the last one, so two panels shown together
        // give 0 and not a plausible page number. A hidden wizard gives 0 too, since a child of a
        // hidden window is not visible.
        int page = 0;
        int shown = 0;
        const QFrame* panels[] = {w.Panel1, w.Panel2, w.Panel3, w.Panel4};
        for (int i = 0; i < 4; ++i) {
            if (panels[i]->isVisible()) {
                page = i + 1;
                ++shown;
            }
        }
        return shown == 1 ? page : 0;
    }
    // Button2 serves as both Next and Finish; its caption is what tells them apart.
    static std::string NextCaption(const TnewForm& w) { return w.Button2->text().toStdString(); }

    // Takes the contents of the [new] section, not a language name, and writes both the language
    // file and the settings that select it. Call it before Start(). It replaces the whole settings
    // file, and useNPW=0 keeps the timer from opening the wizard.
    void ChooseLanguage(const std::string& newSection) {
        QDir().mkpath(QString::fromStdString(Folder() + "Lang"));
        WriteFile(Folder() + "Lang/Test.lng", "[new]\r\n" + newSection);
        WriteFile(SettingsPath(), "[main]\r\nlang=Test\r\n[Common]\r\nuseNPW=0\r\n");
    }
};

TEST_F(WizardTest, IsADirectChildWindowWithItsPagesAsDirectChildren) {
    Start();
    TnewForm& w = Wizard();
    EXPECT_EQ(w.objectName().toStdString(), "newForm");
    EXPECT_EQ(w.windowTitle().toStdString(), "New project Wizard");
    // The panels must hang directly on the wizard, with no container between.
    for (QFrame* panel : {w.Panel1, w.Panel2, w.Panel3, w.Panel4}) {
        EXPECT_EQ(panel->parentWidget(), &w) << panel->objectName().toStdString();
    }
    EXPECT_TRUE(w.Button2->isDefault());
    EXPECT_EQ(w.property("helpContext").toInt(), 5);
    // The marked controls are those the language file may give texts for.
    const QWidget* markedControls[] = {w.lb_title, w.Button1,  w.Button2,  w.bt_Esc,
                                       w.bt_hlp,   w.lb_1_1,   w.cb_Again, w.rb_nospam,
                                       w.ch_bloff, w.rb_later, w.lb_4_4};
    for (const QWidget* marked : markedControls) {
        EXPECT_EQ(marked->property("tag").toInt(), 4) << marked->objectName().toStdString();
    }
    const QWidget* plainControls[] = {w.Edit1, w.Edit2, w.SpeedButton1};
    for (const QWidget* plain : plainControls) {
        // The property must not exist at all; a tag set to 0 would be valid and fail here.
        EXPECT_FALSE(plain->property("tag").isValid()) << plain->objectName().toStdString();
    }
}

// With no language file there is no Finish caption, so the button still says "Next >" on page 4
// although it ends the wizard there.
TEST_F(WizardTest, PagesWithoutALanguageFileKeepNextOnTheLastPage) {
    Start();
    // Without a settings file the timer opens the wizard. Firing it here gets that showing over
    // with, so the one below is the test's own.
    FireStartupTimer();
    const int result = Show([this](TnewForm& w) {
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(w.Edit1->text().toStdString(), "New Project");
        // The suggested name is selected and has the focus, so typing replaces it straight away.
        EXPECT_EQ(w.Edit1->selectedText().toStdString(), "New Project");
        EXPECT_EQ(QApplication::focusWidget(), w.Edit1);
        EXPECT_TRUE(w.Edit2->text().isEmpty());

        w.Button1->click();  // Back on page 1 does nothing
        EXPECT_EQ(Page(w), 1);
        // Edit2 is empty, so Next shows the message and stays on page 1.
        w.Button2->click();
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(boxes_.Shown(),
                  std::vector<std::string>{"Please select the folder with Web site content"});

        w.Edit2->setText(QStringLiteral(" "));     // blanks pass; the folder is not looked at
        QTest::keyClick(w.Edit2, Qt::Key_Return);  // Enter is Next
        EXPECT_EQ(Page(w), 2);
        w.Button1->click();
        // Starts from page 1 after the click on Back, so three clicks lead to pages 2, 3 and 4.
        for (int page = 2; page <= 4; ++page) {
            w.Button2->click();
            EXPECT_EQ(Page(w), page);
            EXPECT_EQ(NextCaption(w), "Next >");
        }
        w.Button1->click();
        EXPECT_EQ(Page(w), 3);
        w.Button1->click();
        EXPECT_EQ(Page(w), 2);
        w.Button1->click();
        EXPECT_EQ(Page(w), 1);
        for (int page = 2; page <= 4; ++page) {
            w.Button2->click();
        }
        w.Button2->click();  // Finish
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(result, 1);
}

// The caption follows the page in both directions: "Fertig" appears on page 4, and Back restores
// "Weiter >".
TEST_F(WizardTest, ALanguageFileGivesTheNextAndFinishCaptions) {
    ChooseLanguage("Button2=Weiter >\r\nbt_fin=Fertig\r\n");
    Start();
    FireStartupTimer();
    // Filled in beforehand, since an empty site folder would hold the wizard on page 1.
    Wizard().Edit2->setText(QStringLiteral("/site"));
    const int result = Show([](TnewForm& w) {
        EXPECT_EQ(NextCaption(w), "Weiter >");
        for (int page = 2; page <= 4; ++page) {
            w.Button2->click();
        }
        EXPECT_EQ(Page(w), 4);
        EXPECT_EQ(NextCaption(w), "Fertig");
        w.Button1->click();
        EXPECT_EQ(NextCaption(w), "Weiter >");
        w.Button2->click();
        EXPECT_EQ(NextCaption(w), "Fertig");
        w.Button2->click();
    });
    EXPECT_EQ(result, 1);
    // The caption stays until the next showing looks it up again.
    EXPECT_EQ(NextCaption(Wizard()), "Fertig");
    Show([](TnewForm& w) {
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(NextCaption(w), "Weiter >");
    });
}

// The language names the Finish caption but has no Button2 key. The first showing starts with the
// built-in "Next >"; after finishing, the button says "Fertig", and with no text in the file to
// replace it the next showing still says so on page 1.
TEST_F(WizardTest, AFinishCaptionWithoutANextCaptionStaysOnPageOne) {
    ChooseLanguage("bt_fin=Fertig\r\n");
    Start();
    FireStartupTimer();
    Wizard().Edit2->setText(QStringLiteral("/site"));
    Show([](TnewForm& w) {
        EXPECT_EQ(NextCaption(w), "Next >");
        // Three clicks reach page 4 and the fourth finishes.
        for (int i = 0; i < 4; ++i) {
            w.Button2->click();
        }
    });
    Show([](TnewForm& w) {
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(NextCaption(w), "Fertig");
    });
}

TEST_F(WizardTest, CancelEscAndTheCloseBoxKeepTheAnswersAndStartOnPageOne) {
    Start();
    FireStartupTimer();
    // Three ways to give up that must all behave alike: the button, the Esc key and closing the
    // window.
    const std::function<void(TnewForm&)> ends[] = {
        [](TnewForm& w) { w.bt_Esc->click(); },
        [](TnewForm& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](TnewForm& w) { w.close(); },
    };
    for (const auto& end : ends) {
        const int result = Show([&](TnewForm& w) {
            // From the second pass on, this also proves that leaving on page 3 does not carry over
            // to the next showing.
            EXPECT_EQ(Page(w), 1);
            w.Edit1->setText(QStringLiteral("My site"));
            w.Edit2->setText(QStringLiteral("/home/u/site"));
            w.cb_Again->setChecked(false);
            w.Button2->click();
            w.rb_whole->setChecked(true);
            w.ch_images->setChecked(false);
            w.Button2->click();
            w.rb_later->setChecked(true);
            EXPECT_EQ(Page(w), 3);
            end(w);
        });
        EXPECT_EQ(result, 2);
    }
    // Cancelling throws nothing away: the entries are still there, though the wizard is back on
    // page 1.
    Show([](TnewForm& w) {
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(w.Edit1->text().toStdString(), "My site");
        EXPECT_FALSE(w.cb_Again->isChecked());
    });
    const NewProjectAnswers a = Wizard().Answers();
    EXPECT_EQ(a.projectName, "My site");
    EXPECT_EQ(a.siteRoot, "/home/u/site");
    EXPECT_EQ(a.protectionType, engine::CryptType::ctWholePage);
    EXPECT_FALSE(a.protectImages);
    // Not touched by the loop above, so this is the default state of the box.
    EXPECT_TRUE(a.blockOffline);
    EXPECT_FALSE(a.addFilesNow);
}

// Answers() reads the controls directly, so it works on a wizard that was never shown. The first
// three checks pin down the defaults.
TEST_F(WizardTest, AnswersNameTheProtectionTypeOfTheCheckedRadio) {
    Start();
    TnewForm& w = Wizard();
    EXPECT_EQ(w.Answers().protectionType, engine::CryptType::ctEmailLinks);
    EXPECT_TRUE(w.Answers().protectImages);
    EXPECT_TRUE(w.Answers().addFilesNow);
    w.rb_nooff->setChecked(true);
    EXPECT_EQ(w.Answers().protectionType, engine::CryptType::ctAllLinks);
    // The radios exclude each other, so checking one from code clears the other and the answer
    // stays unambiguous.
    EXPECT_FALSE(w.rb_nospam->isChecked());
}

// Three requests for help, one by the button and two by F1 on different pages, must all open the
// same file. The message box in between starts no program, so the count is exactly 3.
TEST_F(WizardTest, HelpAndF1OpenTheNewProjectPage) {
    Start();
    FireStartupTimer();
    Show([this](TnewForm& w) {
        w.bt_hlp->click();
        QTest::keyClick(w.Edit1, Qt::Key_F1);
        w.Button2->click();  // a message: Edit2 is empty
        w.Edit2->setText(QStringLiteral("/site"));
        w.Button2->click();
        QTest::keyClick(w.rb_nooff, Qt::Key_F1);
        EXPECT_EQ(Page(w), 2);
    });
    ASSERT_EQ(starter_.Starts().size(), 3u);
    for (const auto& start : starter_.Starts()) {
        EXPECT_EQ(start.program, BrowserPath());
        EXPECT_EQ(start.args, std::vector<std::string>{Folder() + "help/new_pr.htm"});
    }
}

// Hiding a page while one of its controls has the focus makes Qt pass the focus on to another
// widget. If that were "< Back", the next Enter would go backwards, so the wizard has to place the
// focus itself on each page.
TEST_F(WizardTest, EnterAloneReachesFinishAndNeverLandsOnBack) {
    Start();
    FireStartupTimer();
    const int result = Show([this](TnewForm& w) {
        // A window gets its focus some time after it is shown; keys sent earlier could miss it.
        WaitForFocus(w);
        ASSERT_EQ(FocusName(), "Edit1");
        // No site root yet: the message, and page 1 with the focus where it was.
        PressEnter();
        EXPECT_EQ(boxes_.Shown(),
                  std::vector<std::string>{"Please select the folder with Web site content"});
        EXPECT_EQ(Page(w), 1);
        EXPECT_EQ(FocusName(), "Edit1");
        TabTo(w.Edit2);
        QTest::keyClicks(w.Edit2, QStringLiteral("/site"));
        // Each page takes the focus from the one before, never "< Back": the checked radio of
        // pages 2 and 3, Next itself on the page without controls.
        const std::pair<int, const char*> steps[] = {
            {2, "rb_nospam"}, {3, "rb_now"}, {4, "Button2"}};
        for (const auto& [page, focused] : steps) {
            PressEnter();
            EXPECT_EQ(Page(w), page);
            EXPECT_EQ(FocusName(), focused) << "page " << page;
        }
        PressEnter();  // Finish
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(result, 1);

    // Other radios checked from code: the page's focus goes to them, as Tab into the group does.
    Wizard().rb_whole->setChecked(true);
    Wizard().rb_later->setChecked(true);
    EXPECT_EQ(Show([](TnewForm& w) {
                  WaitForFocus(w);
                  PressEnter();
                  EXPECT_EQ(FocusName(), "rb_whole");
                  PressEnter();
                  EXPECT_EQ(FocusName(), "rb_later");
                  // Back with the focus on the page takes the focus back with it.
                  w.Button1->click();
                  EXPECT_EQ(FocusName(), "rb_whole");
                  // Back led to page 2, so three presses are left: page 3, page 4 and Finish.
                  for (int i = 0; i < 3; ++i) {
                      PressEnter();
                  }
                  EXPECT_FALSE(w.isVisible());
              }),
              1);
    // Enter only moves on; it must not change which radios were checked.
    EXPECT_EQ(Wizard().Answers().protectionType, engine::CryptType::ctWholePage);
    EXPECT_FALSE(Wizard().Answers().addFilesNow);
}

TEST_F(WizardTest, EnterOnBrowseOpensTheFolderBrowser) {
    QDir().mkpath(QString::fromStdString(Folder() + "site"));
    Start();
    FireStartupTimer();
    TfolderBrowser& browser = *App().folderBrowser();
    EXPECT_EQ(Show([&](TnewForm& w) {
                  WaitForFocus(w);
                  TabTo(w.SpeedButton1);
                  bool browsed = false;
                  // PressEnter does not return while the browser is open, so the browser has to be
                  // answered from its own event loop. The timer looks every 10 ms until the
                  // browser is the active modal window.
                  QTimer answer;
                  answer.setInterval(10);
                  QObject::connect(&answer, &QTimer::timeout, [&] {
                      if (QApplication::activeModalWidget() == &browser) {
                          // Stopped before anything is clicked, so a further tick can't answer the
                          // browser a second time.
                          answer.stop();
                          browsed = true;
                          browser.DirectoryListBox1->SetDirectory(Folder() + "site");
                          browser.Button1->click();
                      }
                  });
                  answer.start();
                  PressEnter();
                  // Covers the case where the browser never opened, so the timer doesn't keep
                  // running through the rest of the function.
                  answer.stop();
                  EXPECT_TRUE(browsed);
                  // Enter on the Browse button must not count as Next as well.
                  EXPECT_EQ(Page(w), 1);
                  EXPECT_EQ(w.Edit2->text().toStdString(), Folder() + "site");
                  w.bt_Esc->click();
              }),
              2);
}

// ---------------------------------------------------------------------------------------------
// "Use New Project Wizard on start"

TEST_F(WizardTest, TheTimerOpensTheWizardWhenTheSettingsSayUseIt) {
    Start();  // no settings file: useNPW is 1
    // Set to the opposite of what the settings say, so that finding it checked later proves the
    // timer did it.
    Wizard().cb_Again->setChecked(false);
    bool shown = false;
    RunModal([this] { FireStartupTimer(); },
             [&](QWidget& dialog) {
                 // Recorded in a variable because this function would simply not run if no dialog
                 // appeared.
                 shown = &dialog == &Wizard();
                 EXPECT_TRUE(Wizard().cb_Again->isChecked());
                 EXPECT_EQ(Page(Wizard()), 1);
             });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes_.Records().empty());  // nothing unsaved: no question first
}

// The timer does two separate things: it always copies the setting into the box, but opens the
// wizard only if the setting allows it.
TEST_F(WizardTest, TheTimerSetsTheBoxButOpensNothingWhenTheSettingsSayNo) {
    WriteFile(SettingsPath(), "[Common]\r\nuseNPW=0\r\n");
    Start();
    FireStartupTimer();
    EXPECT_FALSE(Wizard().cb_Again->isChecked());
    EXPECT_EQ(WizardsDismissed(), 0);
}

TEST_F(WizardTest, AProjectOnTheCommandLineSetsTheBoxButOpensNoWizard) {
    Start({Folder() + "missing.qvmp"});
    // Removes the message about the missing project, so that it is not left among the records.
    boxes_.Clear();  // the project is not found
    Wizard().cb_Again->setChecked(false);
    FireStartupTimer();
    // With no settings file the box is checked as usual; the project argument suppresses just the
    // showing.
    EXPECT_TRUE(Wizard().cb_Again->isChecked());
    EXPECT_EQ(WizardsDismissed(), 0);
}

TEST_F(WizardTest, TheSettingsFileWritesTheBoxAsTheUserLeftIt) {
    Start();
    FireStartupTimer();
    // The timer's own wizard has come and gone, and its box is now set from the settings.
    EXPECT_EQ(WizardsDismissed(), 1);
    Show([](TnewForm& w) {
        // A click toggles the box from on to off. Cancelling afterwards must not take that back,
        // because the box is a program setting and not part of the new project.
        w.cb_Again->click();
        w.bt_Esc->click();
    });
    ASSERT_TRUE(CloseWindow());
    // The empty default tells a missing key from a written "0".
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Common", "useNPW", ""), "0");
}

TEST_F(WizardTest, ACloseBeforeTheTimerKeepsTheSettingAsItWas) {
    // The box is set from the file only when the timer fires; until then it is not the user's.
    WriteFile(SettingsPath(), "[Common]\r\nuseNPW=0\r\n");
    // The timer is deliberately not fired, so closing must write back the value from the file
    // rather than the state of a box that was never filled in.
    Start();
    boxes_.QueueAnswer(platform::mrNo);  // the start-up's own change marks
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Common", "useNPW", ""), "0");
}

}  // namespace
}  // namespace veil::app::testing
