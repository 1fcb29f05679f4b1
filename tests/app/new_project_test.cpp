// New project from the wizard's answers, and the output folder chosen with the folder browser.

#include <filesystem>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/fileList.h"
#include "app/newWiz.h"
#include "run_fixture.h"

namespace veil::app::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Carries the answers a test wants to give the new-project wizard, which the fixture below types
// into the real dialog before accepting it. The tests then look at the main window: its options,
// paths, file list, title and enabled buttons. The type is the object name of a radio button in
// the wizard, and the defaults describe a project that adds no files. Tests fill the members by
// position, so their order must not change. The last test leaves the wizard behind after creating
// a project and picks the output folder with the folder browser.
struct Answers {
    std::string name = "Site A";
    std::string root;
    const char* type = "rb_nospam";
    bool images = false;
    bool offline = false;
    bool now = false;
};

class NewProjectTest : public RunTest {
  protected:
    // New project from the menu, with the wizard answered; Cancel when answers is empty.
    void NewProject(const std::optional<Answers>& answers) {
        // The answer is queued just when the question will come up; otherwise it would stay in the
        // queue and be taken by some later box.
        if (!Form().ProjectSaved()) {
            // The project in the window is given up.
            boxes_.QueueAnswer(platform::mrNo);
        }
        // The menu action blocks while the wizard is open, so the answers are given from the
        // second function, which runs inside the dialog.
        RunModal([this] { Trigger("Newproject1"); },
                 [&](QWidget& shown) {
                     // A cast to a reference throws if some other dialog turns up, which ends the
                     // test instead of filling in the wrong window.
                     auto& wizard = dynamic_cast<TnewForm&>(shown);
                     if (!answers) {
                         wizard.bt_Esc->click();
                         return;
                     }
                     wizard.Edit1->setText(QString::fromStdString(answers->name));
                     wizard.Edit2->setText(QString::fromStdString(answers->root));
                     // The lookup gives null for an unknown name and the result is used directly,
                     // so type must be exactly the object name of one of the wizard's radios.
                     wizard.findChild<QRadioButton*>(answers->type)->setChecked(true);
                     wizard.ch_images->setChecked(answers->images);
                     wizard.ch_bloff->setChecked(answers->offline);
                     (answers->now ? wizard.rb_now : wizard.rb_later)->setChecked(true);
                     // Accepts the dialog at once, without walking through its pages. Their own
                     // checks, such as the one for an empty site folder, don't run here.
                     wizard.done(platform::mrOk);
                 });
    }
    Strings Files() { return FileEntries(*Form().fileList); }
    std::string Text(QLineEdit* edit) { return edit->text().toStdString(); }
};

// Every option the wizard can switch on is switched off beforehand, and an old result is put in
// the list. What is found afterwards can then come only from the new project.
TEST_F(NewProjectTest, TheWizardsAnswersBecomeTheProjectInEveryStep) {
    Page("index.htm");
    Page("news/a.htm");
    // Lies in the site folder but must not be picked up: the expected list holds the two .htm
    // pages alone, one of them from a subfolder.
    Page("notes.txt");
    Form().AddResult("old.htm", Out(), Site());
    Form().check_DisRMouse->setChecked(false);
    Form().check_IE6IT->setChecked(false);
    Form().check_DisOff->setChecked(false);
    Form().check_disPrint->setChecked(true);  // not named by the wizard: stays
    // The root is given with a trailing slash on purpose; the project must store it without one.
    NewProject(Answers{"Site A", Site() + "/", "rb_nospam", true, true, true});
    EXPECT_EQ(Form().ProjectName(), "Site A");
    EXPECT_EQ(Text(Form().edit_SiteRoot), Site());
    EXPECT_EQ(Text(Form().edit_FolderToSave), Site() + "___protected");
    EXPECT_TRUE(Form().radio_emailsonly->isChecked());
    EXPECT_TRUE(Form().check_DisRMouse->isChecked());
    EXPECT_EQ(Text(Form().edit_RMouse), "This is protected page. Preview only.");
    EXPECT_TRUE(Form().check_IE6IT->isChecked());
    EXPECT_TRUE(Form().check_DisOff->isChecked());
    EXPECT_TRUE(Form().check_disPrint->isChecked());
    EXPECT_EQ(Files(), (Strings{"index.htm", "news/a.htm"}));
    EXPECT_EQ(Form().windowTitle().toStdString(), "Site A - Quorvane Veilmark Pro");
    EXPECT_EQ(Results(), Strings{});
    EXPECT_FALSE(Form().Button12->isEnabled());
    // A freshly made project counts as unsaved, so making another one brings up the question
    // first.
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_TRUE(Item("Encrypt1")->isEnabled());
    EXPECT_TRUE(Form().SpeedButton2->isEnabled());
    EXPECT_EQ(Form().Label29->text().toStdString(), "2 file(s)");

    // The new project runs: its output folder lies beside the site.
    Click("Button1");
    EXPECT_TRUE(Exists(Site() + "___protected/news/a.htm"));
    // This is where the output would land if the suffix were appended after the trailing slash:
    // inside the site instead of beside it.
    EXPECT_FALSE(Exists(Site() + "/___protected"));
}

// The options start with mixed values, some on and some off. An unticked answer must leave both
// kinds alone, so neither forcing on nor forcing off would pass. The list starts with one file so
// that emptying it can be seen.
TEST_F(NewProjectTest, UntickedAnswersLeaveTheirOptionsAndAddLaterEmptiesTheList) {
    Page("index.htm");
    List({"index.htm"});
    Form().check_DisRMouse->setChecked(true);
    Form().edit_RMouse->setText("mine");
    Form().check_IE6IT->setChecked(false);
    Form().check_DisOff->setChecked(true);
    NewProject(Answers{"B", Site(), "rb_nooff", false, false, false});
    EXPECT_TRUE(Form().radio_hrefs->isChecked());
    EXPECT_TRUE(Form().check_DisRMouse->isChecked());
    EXPECT_EQ(Text(Form().edit_RMouse), "mine");
    EXPECT_FALSE(Form().check_IE6IT->isChecked());
    EXPECT_TRUE(Form().check_DisOff->isChecked());
    EXPECT_EQ(Files(), Strings{});
    // These buttons need files to work on, so an empty list disables them.
    for (const char* button : {"Button1", "Button4", "Button5", "Button6"}) {
        EXPECT_FALSE(Find<QPushButton>(button)->isEnabled()) << button;
    }
    EXPECT_EQ(Form().Label29->text().toStdString(), "0 file(s)");

    // The previous project is unsaved, so the fixture answers the question by itself. Choosing the
    // whole page also makes check_passw available.
    NewProject(Answers{"C", Site(), "rb_whole", false, false, false});
    EXPECT_TRUE(Form().radio_hole->isChecked());
    EXPECT_TRUE(Form().check_passw->isEnabled());
}

// All trailing slashes go before the suffix is added, so "/home/u/site//" gives
// "/home/u/site___protected". For the file system root one slash has to remain, which makes "/"
// and "//" both end as "/___protected".
TEST_F(NewProjectTest, TheOutputFolderLiesBesideTheSiteRoot) {
    const std::pair<const char*, const char*> roots[] = {
        {"/home/u/site/", "/home/u/site___protected"},
        {"/home/u/site//", "/home/u/site___protected"},
        {"/home/u/site", "/home/u/site___protected"},
        {"/", "/___protected"},
        {"//", "/___protected"},
    };
    for (const auto& [root, output] : roots) {
        SCOPED_TRACE(root);
        // The remaining answers keep their defaults, so no files are added and the folders need
        // not exist.
        NewProject(Answers{"P", root});
        EXPECT_EQ(Text(Form().edit_FolderToSave), output);
    }
}

TEST_F(NewProjectTest, AddNowWithAMissingSiteRootMakesTheProjectWithoutFiles) {
    const std::string missing = Folder() + "nowhere";
    NewProject(Answers{"Gone", missing, "rb_nospam", false, false, true});
    // Looks at the last message because other boxes may have come before it.
    EXPECT_EQ(TakeShown().back(),
              "\"" + missing + "\":\n\n This folder doen't exists. Can't add files from it.");
    EXPECT_EQ(Files(), Strings{});
    // The message does not undo the project: it is open and named, just without files.
    EXPECT_TRUE(Item("Encrypt1")->isEnabled());
    EXPECT_EQ(Form().windowTitle().toStdString(), "Gone - Quorvane Veilmark Pro");
}

TEST_F(NewProjectTest, CancelAfterTheUnsavedQuestionLeavesTheProject) {
    NewProject(Answers{"First", Site()});
    List({"a.htm"});
    ASSERT_FALSE(Form().ProjectSaved());
    // Empties the record of messages, so the count below covers the second attempt alone.
    TakeShown();
    NewProject(std::nullopt);
    EXPECT_EQ(TakeShown().size(), 1u);  // the unsaved-project question, answered No
    // Answering No gives the old project up only once the wizard is accepted. Cancelling the
    // wizard must therefore leave name, files and unsaved state untouched.
    EXPECT_EQ(Form().ProjectName(), "First");
    EXPECT_EQ(Files(), Strings{"a.htm"});
    EXPECT_FALSE(Form().ProjectSaved());
    // Yes stops before the wizard.
    boxes_.QueueAnswer(platform::mrYes);
    // Triggered directly rather than through NewProject, because no wizard is expected to open.
    Trigger("Newproject1");
    EXPECT_EQ(Form().ProjectName(), "First");
}

TEST_F(NewProjectTest, OutputFolderButtonChoosesWithTheFolderBrowser) {
    NewProject(Answers{"P", Site()});
    const std::string chosen = Folder() + "chosen";
    fs::create_directories(chosen + "/deeper");
    // One browser object serves both showings, which is why it can remember its last folder.
    TfolderBrowser& browser = *App().folderBrowser();
    // The edit names an existing folder: the browser opens there.
    SetOutput(chosen);
    RunModal([this] { Form().SpeedButton2->click(); },
             [&](QWidget&) {
                 EXPECT_EQ(browser.Label3->text().toStdString(),
                           "(where to store protected html-files)");
                 EXPECT_EQ(browser.DirectoryListBox1->Directory(), chosen);
                 // Moves to a subfolder before accepting, so the edit must take the folder chosen
                 // in the browser and not the one it opened with.
                 browser.DirectoryListBox1->SetDirectory(chosen + "/deeper");
                 browser.Button1->click();
             });
    EXPECT_EQ(Text(Form().edit_FolderToSave), chosen + "/deeper");
    EXPECT_FALSE(Form().ProjectSaved());
    // A missing folder: the browser opens where it was; Cancel changes nothing.
    SetOutput(Folder() + "missing");
    RunModal([this] { Form().SpeedButton2->click(); },
             [&](QWidget&) {
                 // The missing folder is ignored and the browser still stands where the first
                 // showing left it.
                 EXPECT_EQ(browser.DirectoryListBox1->Directory(), chosen + "/deeper");
                 browser.Button2->click();
             });
    EXPECT_EQ(Text(Form().edit_FolderToSave), Folder() + "missing");
}

}  // namespace
}  // namespace veil::app::testing
