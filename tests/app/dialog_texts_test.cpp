// The dialogs in the chosen language: the tools take it at every show, express protection also
// at once after a change, the wizard by its marked controls; the clipboard tool's list keeps its
// choice when it is filled again.

#include <string>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/express.h"
#include "app/newWiz.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "frame_fixture.h"

namespace veil::app::testing {
namespace {

class DialogTexts : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Leaves some texts out on purpose, to show that these stay English, and holds two traps:
        // the mark "CRLF", which must stay as written in a dialog, and a line for Edit1, a control
        // of the wizard that must not take it.
        WriteLanguage("Deutsch",
                      "[clip]\r\ncapt=Zwischenablage\r\ntitle=Text CRLF hier\r\nbtEnc=Los\r\n"
                      "typeHtml=Als &#xxxx; CRLF\r\n"
                      "[ppform]\r\ncapt=Kennwortseite\r\ncb_hide=Verbergen\r\nF1=Hilfe\r\n"
                      "[express]\r\ncapt=Schnell\r\nout=Ziel:\r\ncb_clap=Danach beenden\r\n"
                      "[new]\r\ncapt=Assistent\r\nlb_title=Neu\r\nlb_1_1=Seite eins\r\n"
                      "Edit1=nie\r\n");
    }
};

TEST_F(DialogTexts, TheToolsTakeTheLanguageAtTheirNextShow) {
    Start();
    FireStartupTimer();
    // The tools are closed at this point, so the new texts can only be seen at the shows that
    // follow.
    ChooseLanguage("Deutsch");
    RunModal([&] { Trigger("Clipboardprotect1"); },
             [&](QWidget&) {
                 TClpProtForm& clip = *App().ClpProtForm();
                 EXPECT_EQ(clip.windowTitle().toStdString(), "Zwischenablage");
                 // No line break made of the mark in a dialog.
                 EXPECT_EQ(clip.lb_title->text().toStdString(), "Text CRLF hier");
                 EXPECT_EQ(clip.bt_Enc->text().toStdString(), "Los");
                 // The clip section has no line for this button, nor for the first item of the
                 // list, so both keep the built-in English.
                 EXPECT_EQ(clip.bt_Close->text().toStdString(), "&Close");
                 EXPECT_EQ(clip.tb_type->itemText(0).toStdString(), "Use JavaScript");
                 EXPECT_EQ(clip.tb_type->itemText(1).toStdString(), "Als &#xxxx; CRLF");
             });
    RunModal([&] { Trigger("PasswordprotectHTMLfile1"); },
             [&](QWidget&) {
                 TPwdProtForm& pwd = *App().PwdProtForm();
                 EXPECT_EQ(pwd.windowTitle().toStdString(), "Kennwortseite");
                 EXPECT_EQ(pwd.cb_hide->text().toStdString(), "Verbergen");
                 EXPECT_EQ(pwd.bt_F1->text().toStdString(), "Hilfe");
             });
}

TEST_F(DialogTexts, TheClipboardListKeepsItsChoiceAndHasTwoEnglishItemsWithoutALanguage) {
    Start();
    FireStartupTimer();
    RunModal([&] { Trigger("Clipboardprotect1"); },
             [&](QWidget&) {
                 QComboBox* list = App().ClpProtForm()->tb_type;
                 ASSERT_EQ(list->count(), 2);
                 EXPECT_EQ(list->currentIndex(), 0);
                 EXPECT_EQ(list->itemText(0).toStdString(), "Use JavaScript");
                 EXPECT_EQ(list->itemText(1).toStdString(), "Use &#xxxx;");
                 // The second item, because the first is what a newly filled list selects by
                 // itself and would prove nothing at the next show.
                 list->setCurrentIndex(1);
             });
    ChooseLanguage("Deutsch");
    RunModal([&] { Trigger("Clipboardprotect1"); },
             [&](QWidget&) {
                 QComboBox* list = App().ClpProtForm()->tb_type;
                 ASSERT_EQ(list->count(), 2);
                 // A combo box filled from empty makes item 0 current, so 1 means that the choice
                 // was carried over the refill.
                 EXPECT_EQ(list->currentIndex(), 1);
                 EXPECT_EQ(list->currentText().toStdString(), "Als &#xxxx; CRLF");
             });
}

TEST_F(DialogTexts, ExpressAndTheWizardFollowAMenuChoiceAtOnce) {
    Start();
    FireStartupTimer();
    TexpressForm& express = *App().expressForm();
    TnewForm& wizard = *App().newForm();
    // Read before the language changes, so that the last check compares with what the edit really
    // held.
    const std::string edit = wizard.Edit1->text().toStdString();
    QAction* deutsch = Form().Language1->actions().at(2);
    // The place in the menu is only assumed; if the order changes, the test stops here instead of
    // choosing another language.
    ASSERT_EQ(deutsch->text().toStdString(), "Deutsch");
    deutsch->trigger();
    // Neither window is shown between the menu choice and these checks, so the texts must come
    // from the choice itself and not from a show, as they do in the tools.
    EXPECT_EQ(express.windowTitle().toStdString(), "Schnell");
    EXPECT_EQ(express.Label5->text().toStdString(), "Ziel:");
    EXPECT_EQ(express.cb_clap->text().toStdString(), "Danach beenden");
    // The express section has no line for this label; a partial language file must leave it in
    // English and not empty.
    EXPECT_EQ(express.Label4->text().toStdString(), "&Input file:");
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Assistent");
    EXPECT_EQ(wizard.lb_title->text().toStdString(), "Neu");
    EXPECT_EQ(wizard.lb_1_1->text().toStdString(), "Seite eins");
    // Only marked controls follow their names.
    EXPECT_EQ(wizard.Edit1->text().toStdString(), edit);
}

}  // namespace
}  // namespace veil::app::testing
