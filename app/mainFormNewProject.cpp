// New project from the wizard's answers, and the output folder chosen with the folder browser.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "app/application.h"
#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/mainForm.h"
#include "app/newWiz.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::ToScreen;

void TmainForm::Newproject1Click() {
    // The start-up timer reaches here without the menu item; a busy run keeps its project, and so
    // does a folder being added.
    if (runInProgress_ || adding_ != nullptr) {
        return;
    }
    if (!ConfirmUnsavedProject(UnsavedQuestion::newProject)) {
        return;
    }
    TnewForm& wizard = *app_.newForm();
    if (wizard.exec() != platform::mrOk) {
        return;
    }
    const NewProjectAnswers answers = wizard.Answers();
    fileList->clear();
    projectName = answers.projectName;
    // A root typed as "/site/" is the folder "/site": the output folder goes beside it, not
    // into it.
    const std::string root = platform::WithoutTrailingSlash(answers.siteRoot);
    edit_SiteRoot->setText(ToScreen(root));
    edit_FolderToSave->setText(ToScreen(root + "___protected"));
    switch (answers.protectionType) {
        case engine::CryptType::ctAllLinks:
            radio_hrefs->setChecked(true);
            break;
        case engine::CryptType::ctWholePage:
            radio_hole->setChecked(true);
            break;
        default:
            radio_emailsonly->setChecked(true);
            break;
    }
    // The answers only switch options on; what the wizard does not name stays as it was.
    if (answers.protectImages) {
        check_DisRMouse->setChecked(true);
        edit_RMouse->setText(ToScreen("This is protected page. Preview only."));
        check_IE6IT->setChecked(true);
    }
    if (answers.blockOffline) {
        check_DisOff->setChecked(true);
    }
    if (answers.addFilesNow) {
        if (platform::DirectoryExists(root)) {
            AddFolderTree(root, "*.htm");
        } else {
            platform::Boxes().ShowMessage(
                "\"" + root + "\":\n\n " +
                LocalizedText("msg", "nofnoa",
                              "This folder doen't exists. Can't add files from it."));
        }
    }
    UpdateFileButtons();
    EnableProjectCommands();
    UpdateProjectCaption();
    projectSaved = false;
    ClearResults();
    UpdateResultButtons();
}

void TmainForm::SpeedButton2Click() {
    TfolderBrowser& browser = *app_.folderBrowser();
    browser.Label3->setText(
        ToScreen(LocalizedText("msg", "stprf", "(where to store protected html-files)")));
    const std::string folder = platform::FromScreen(edit_FolderToSave->text());
    if (platform::DirectoryExists(folder)) {
        browser.DirectoryListBox1->SetDirectory(folder);
    }
    if (browser.exec() == platform::mrCancel) {
        return;
    }
    edit_FolderToSave->setText(ToScreen(browser.DirectoryListBox1->Directory()));
}

}  // namespace veil::app
