// The results list: the files that runs protected since the program started, and the commands
// that view, edit and delete their protected copies.

#include <filesystem>
#include <system_error>

#include <QListWidget>
#include <QPushButton>

#include "app/help.h"
#include "app/mainForm.h"
#include "engine/protect.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::Boxes;

namespace {

// What each line of the list keeps beside the text it shows.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kOutputFolderRole = Qt::UserRole + 1;
constexpr int kSiteRootRole = Qt::UserRole + 2;

std::string Bytes(const QListWidgetItem* line, int role) {
    return line->data(role).toByteArray().toStdString();
}

// The protected copy and the source of a line, in the folders of the run that wrote the copy: View,
// Edit and Delete act on the same files whatever the folder edits show now.
struct ResultFiles {
    std::string copy;
    std::string original;
};

ResultFiles FilesOf(const QListWidgetItem* line) {
    const std::string entry = Bytes(line, kEntryRole);
    // JoinPath does not double the "/" of a site root that is the root itself.
    return {platform::JoinPath(Bytes(line, kOutputFolderRole), entry),
            platform::JoinPath(Bytes(line, kSiteRootRole), entry)};
}

// The protected copy is the source itself (the output folder was the site root, or leads to it).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

void TmainForm::WireResults() {
    // However a line leaves the list, its entry leaves the index.
    QAbstractItemModel* lines = resList->model();
    connect(lines, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    resultLines_.erase(ResultEntry(row));
                }
            });
    connect(lines, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { resultLines_.clear(); });
}

void TmainForm::AddResult(const std::string& entry, const std::string& outputFolder,
                          const std::string& siteRoot) {
    // Byte for byte, as the file list compares: "Index.htm" and "index.htm" are two copies.
    const auto [found, added] = resultLines_.try_emplace(entry, nullptr);
    if (!added) {
        // The same file again: the line now stands for this run's copy.
        found->second->setData(kOutputFolderRole, QByteArray::fromStdString(outputFolder));
        found->second->setData(kSiteRootRole, QByteArray::fromStdString(siteRoot));
        return;
    }
    // Made whole before it joins the list, so that the list hears of it once, not at each field.
    auto* line = new QListWidgetItem(platform::ToScreen(entry));
    line->setData(kEntryRole, QByteArray::fromStdString(entry));
    line->setData(kOutputFolderRole, QByteArray::fromStdString(outputFolder));
    line->setData(kSiteRootRole, QByteArray::fromStdString(siteRoot));
    resList->addItem(line);
    found->second = line;
}

int TmainForm::ResultCount() const {
    return resList->count();
}

std::string TmainForm::ResultEntry(int row) const {
    return Bytes(resList->item(row), kEntryRole);
}

int TmainForm::SelectedResult() const {
    const QList<QListWidgetItem*> selected = resList->selectedItems();
    return selected.isEmpty() ? -1 : resList->row(selected.front());
}

void TmainForm::SelectResult(int row) {
    if (row >= 0 && row < resList->count()) {
        resList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        resList->clearSelection();
        resList->setCurrentRow(-1);
    }
}

void TmainForm::ClearResults() {
    resList->clear();
}

void TmainForm::UpdateResultButtons() {
    const bool any = resList->count() > 0;
    const bool selected = any && SelectedResult() >= 0;
    for (QPushButton* button : {Button7, Button8, Button9, Button12, Button10}) {
        button->setEnabled(selected);
    }
    if (any) {
        Button12->setEnabled(true);
    }
}

void TmainForm::resListClick() {
    UpdateResultButtons();
}

void TmainForm::Button7Click() {
    const int row = SelectedResult();
    if (row < 0) {
        return;
    }
    LaunchBrowser(FilesOf(resList->item(row)).copy);
}

void TmainForm::Button9Click() {
    const int row = SelectedResult();
    if (row < 0) {
        return;
    }
    const std::string source = FilesOf(resList->item(row)).original;
    if (!platform::FileExists(source)) {
        Boxes().ShowMessage(LocalizedText("msg", "orno", "Original file was not found."));
        return;
    }
    LaunchBrowser(source);
}

void TmainForm::Button10Click() {
    const int row = SelectedResult();
    if (row < 0) {
        return;
    }
    const std::string editor = platform::TextEditorProgram();
    if (editor.empty()) {
        return;
    }
    // The path is one argument, whatever blanks it holds; the editor is not waited for.
    platform::Processes().Start(editor, {FilesOf(resList->item(row)).copy});
}

void TmainForm::Button8Click() {
    const int selected = SelectedResult();
    const int count = resList->count();
    int next = selected == count - 1 ? selected - 1 : selected;
    if (next == -1) {
        next = 0;
    }
    if (count == 0 || selected < 0) {
        return;
    }
    if (!askedDelete &&
        Boxes().MessageDlg(LocalizedText("msg", "qdelpr",
                                         "Do you want to delete the protected file (original "
                                         "will NOT be deleted)?\n\nWarning! - this message is "
                                         "appeared once!"),
                           platform::mtConfirmation, platform::mbYesNo) == platform::mrNo) {
        return;
    }
    askedDelete = true;
    lastDeleteFailed = false;
    const auto [copy, original] = FilesOf(resList->item(selected));
    const auto notDeleted = [this] {
        Boxes().ShowMessage(LocalizedText("msg", "prnodel", "Protected file was not deleted."));
        lastDeleteFailed = true;
    };
    if (platform::FileExists(copy) && SameFile(copy, original)) {
        // The run wrote its copy over the original; deleting it would delete the original.
        Boxes().ShowMessage(LocalizedText("msg", "delisorig",
                                          "This protected file is the original file itself "
                                          "(it was protected in its own folder), so it was not "
                                          "deleted:") +
                            " \"" + copy + "\"");
        lastDeleteFailed = true;
        return;
    }
    if (!platform::FileExists(copy) || !platform::DeleteFile(copy)) {
        notDeleted();
        return;
    }
    delete resList->takeItem(selected);
    SelectResult(resList->count() > 0 ? next : -1);
    UpdateResultButtons();
}

void TmainForm::Button12Click() {
    if (Boxes().MessageDlg(LocalizedText("msg", "suredelall",
                                         "Are you sure want to delete all protected files?\n\nPS. "
                                         "Original files will NOT be deleted"),
                           platform::mtConfirmation, platform::mbYesNo) == platform::mrNo) {
        return;
    }
    askedDelete = true;
    SelectResult(0);
    // Each pass removes an entry or moves the selection on; past the last one nothing is
    // selected and the loop ends.
    for (int row = SelectedResult(); row >= 0; row = SelectedResult()) {
        Button8Click();
        if (lastDeleteFailed) {
            SelectResult(row + 1);
        }
    }
}

void TmainForm::Button15Click() {
    if (Boxes().MessageDlg(LocalizedText("msg", "surdelres",
                                         "Are you sure want to clear the list with results?\n\n"
                                         "After it you will not be able to easy preview the "
                                         "changes and easy file(s) restore."),
                           platform::mtConfirmation, platform::mbYesNo) == platform::mrYes) {
        ClearResults();
    }
    UpdateResultButtons();
}

}  // namespace veil::app
