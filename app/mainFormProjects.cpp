// Project files: Save project, Save project as, Open project and the loader, the question before
// unsaved work is replaced, the caption and the commands that need a project.

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/application.h"
#include "app/fileList.h"
#include "app/mainForm.h"
#include "app/maker.h"
#include "app/projectFile.h"
#include "app/settings.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/file_dialogs.h"
#include "platform/ini_file.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;

namespace {

std::string IncorrectVersionText() {
    return std::string(
               "Incorrect project version. May be this project was made with newer "
               "Veilmark Pro.\n\nPlease download the current version from ") +
           kProductWebAddress + " or write to " + kSupportMailAddress + ".";
}

// The two project pickers share their filter list.
platform::FilePicker ProjectPicker(const char* title) {
    platform::FilePicker picker;
    picker.title = title;
    picker.filters = {{"Veilmark Projects (*.qvmp)", "*.qvmp"}, {"All files (*.*)", "*.*"}};
    return picker;
}

}  // namespace

bool TmainForm::ConfirmUnsavedProject(UnsavedQuestion caller) {
    if (projectSaved) {
        return true;
    }
    // One key for the three callers: only the English defaults and the quoting differ.
    std::string question;
    switch (caller) {
        case UnsavedQuestion::close:
            question = "\"" + projectName + "\" " +
                       LocalizedText("msg", "nosaved", "is not saved. Do you want to save it?");
            break;
        case UnsavedQuestion::open:
            question =
                projectName + " " +
                LocalizedText("msg", "nosaved", "is not saved. Do you want to it before open?");
            break;
        case UnsavedQuestion::newProject:
            question = "\"" + projectName + "\" " +
                       LocalizedText("msg", "nosaved",
                                     "was not saved. Do you want to save it before open?");
            break;
    }
    // Yes stops the caller, so that the user can save first; nothing is saved here.
    return platform::Boxes().MessageDlg(question, platform::mtConfirmation, platform::mbYesNo) !=
           platform::mrYes;
}

void TmainForm::SaveprojectClick() {
    // The name comes from the wizard as typed; a "/" would put the file outside the Projects
    // folder, or into a folder of its own.
    if (projectName.find(platform::kPathSep) != std::string::npos) {
        platform::Boxes().ShowMessage(ProjectNameSlashText(projectName));
        return;
    }
    // A file name may hold a line break; one line of the project file cannot.
    const std::vector<std::string> entries = FileEntries(*fileList);
    for (const std::string& entry : entries) {
        if (entry.find_first_of("\r\n") != std::string::npos) {
            platform::Boxes().ShowMessage(
                "\"" + entry + "\":\n\n" +
                LocalizedText("msg", "prlinebr",
                              "A project file cannot keep a file name that holds a line break. "
                              "Please remove this file from the list and save the project again."));
            return;
        }
    }
    // The whole file is made in memory and replaces the old one in one step: a width or speed
    // that does not convert, or a folder that cannot be written, leaves the old file as it was.
    const std::string path = ProjectFilePath(projectName);
    platform::IniFile ini(path);
    ini.BeginBatch(true);
    WriteOptionKeys(ini, kInProject);
    ini.WriteInteger(kFilesSection, "Count", static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ini.WriteString(kFilesSection, std::to_string(i), entries[i]);
    }
    // Made only once the project is whole: a width that does not convert has stopped the save
    // above and left everything as it was.
    MakeProjectsFolder(path);
    ini.CommitBatch();
    projectSaved = true;
}

void TmainForm::Savefileslist1Click() {
    platform::FilePicker picker = ProjectPicker("Save project");
    picker.fileName = ProjectFilePath(projectName);
    picker.defaultExtension = "qvmp";
    picker.confirmOverwrite = true;
    const auto chosen = platform::Dialogs().SaveFile(picker);
    if (!chosen) {
        return;
    }
    // Only the name counts: the file goes into the Projects folder whatever folder was chosen.
    projectName = ProjectNameFromSavedName(platform::NamePart(*chosen));
    // The caption follows the name also when the save below fails.
    UpdateProjectCaption();
    SaveprojectClick();
}

void TmainForm::Openfileslist1Click() {
    if (!ConfirmUnsavedProject(UnsavedQuestion::open)) {
        return;
    }
    platform::FilePicker picker = ProjectPicker("Open project");
    picker.folder = ProjectsFolderPath();
    // A name typed that names no file is reported by the loader.
    picker.mustExist = false;
    const auto chosen = platform::Dialogs().OpenFile(picker);
    if (chosen) {
        LoadProject(*chosen);
    }
}

void TmainForm::LoadProject(const std::string& path) {
    if (!platform::FileExists(path)) {
        platform::Boxes().ShowMessage(
            LocalizedText("msg", "prnfnd", "The specified project file is not found") + ":\n\n" +
            path);
        return;
    }
    // Read once: every key comes from the same state of the file.
    const platform::IniSnapshot ini(path);
    if (ini.ReadString(kCommonSection, "ver", "x") != "1") {
        platform::Boxes().ShowMessage(LocalizedText("msg", "incver", IncorrectVersionText()));
        return;
    }
    ReadOptionKeys(ini, kInProject);
    // Taken as stored, without the checks of adding a file; an entry that the run cannot use is
    // kept, and shown as such.
    fileList->clear();
    for (const std::string& entry : ReadProjectEntries(ini)) {
        AppendFileEntry(*fileList, entry);
    }
    projectName = ProjectNameFromOpenedName(platform::NamePart(path));
    EnableProjectCommands();
    UpdateFileButtons();
    PageControl1->setCurrentWidget(TabSheet1);
    UpdateProjectCaption();
    projectSaved = true;
}

void TmainForm::UpdateProjectCaption() {
    const std::string caption = projectName + " - Quorvane Veilmark Pro";
    setWindowTitle(platform::ToScreen(caption));
    platform::SetApplicationTitle(caption);
}

void TmainForm::EnableProjectCommands() {
    for (QAction* item : {Savefileslist1, Saveprojectas1, Addafile1, Addafolder1, Encrypt1}) {
        item->setEnabled(true);
    }
    Button3->setEnabled(true);
    Button13->setEnabled(true);
    Restoreall1->setEnabled(true);
    Clearresultslist1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    edit_FolderToSave->setEnabled(true);
    SetEditColour(edit_FolderToSave, true);
}

}  // namespace veil::app
