/*
 * Turns a FilePicker request into a modal QFileDialog and hands the chosen names back as bytes.
 * OpenFile, OpenFiles and SaveFile set the kind in their own copy of the request and go through
 * the virtual Pick, so a replacement has just that one method to override. Titles and filter
 * entries pass through ToScreen, while names pass through QFile's encoding. Dialogs() looks at the
 * installed pointer on each call, so a change takes effect with the next call.
 */
#include "platform/file_dialogs.h"

#include <utility>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "platform/code_page.h"

namespace veil::platform {

namespace {

// Gives out the pointer by reference so that SetFileDialogs can assign through it; null means that
// the real pickers serve.
FileDialogs*& Installed() {
    static FileDialogs* installed = nullptr;
    return installed;
}

bool IsPatternGap(char c) {
    return c == ';' || c == ' ' || c == '\t' || c == ',';
}

}  // namespace

QString QtNameFilter(const FileFilter& filter) {
    std::string caption = filter.caption;
    // The caption's own "(*.htm; *.html)" gives way to the list written the Qt way.
    if (!caption.empty() && caption.back() == ')') {
        // The search runs from the end, so earlier parentheses survive: "Pages (old) (*.htm)"
        // keeps "Pages (old)".
        const std::size_t open = caption.rfind('(');
        if (open != std::string::npos) {
            caption.erase(open);
            while (!caption.empty() && caption.back() == ' ')
                caption.pop_back();
        }
    }
    std::string patterns;
    std::size_t i = 0;
    const std::string& all = filter.patterns;
    while (i < all.size()) {
        while (i < all.size() && IsPatternGap(all[i]))
            ++i;
        std::size_t end = i;
        while (end < all.size() && !IsPatternGap(all[end]))
            ++end;
        // A trailing separator leaves an empty stretch here, which adds no pattern.
        if (end > i) {
            std::string pattern = all.substr(i, end - i);
            if (pattern == "*.*")
                pattern = "*";
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        }
        i = end;
    }
    if (patterns.empty())
        patterns = "*";
    return ToScreen(caption.empty() ? patterns : caption + " (" + patterns + ")");
}

QString FileNameToQt(const std::string& name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string FileNameFromQt(const QString& name) {
    const QByteArray bytes = QFile::encodeName(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> FileDialogs::Pick(const FilePicker& picker) {
    // A QFileDialog is a widget and needs a QApplication; without one the caller sees the same
    // empty result as after a cancel.
    if (QApplication::instance() == nullptr)
        return {};
    QFileDialog dialog(QApplication::activeWindow(), ToScreen(picker.title));
    dialog.setObjectName(QStringLiteral("veilFileDialog"));
    switch (picker.kind) {
        case PickerKind::openFile:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(picker.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
            break;
        case PickerKind::openFiles:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case PickerKind::saveFile:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !picker.confirmOverwrite);
            if (!picker.defaultExtension.empty())
                dialog.setDefaultSuffix(FileNameToQt(picker.defaultExtension));
            break;
    }
    QStringList filters;
    for (const FileFilter& filter : picker.filters)
        filters.push_back(QtNameFilter(filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1 and filters from 0: with three entries, 2 selects filters[1],
        // while 0 or 4 falls back to filters[0].
        const int index = picker.filterIndex >= 1 && picker.filterIndex <= filters.size()
                              ? picker.filterIndex - 1
                              : 0;
        dialog.selectNameFilter(filters[index]);
    }
    // The folder is set before the file name, because a full path in fileName moves the dialog to
    // its own folder and has to win.
    if (!picker.folder.empty())
        dialog.setDirectory(FileNameToQt(picker.folder));
    if (!picker.fileName.empty())
        dialog.selectFile(FileNameToQt(picker.fileName));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles()) {
        chosen.push_back(FileNameFromQt(file));
        if (picker.kind != PickerKind::openFiles)
            break;
    }
    return chosen;
}

// Overwrites whatever kind the caller left in the request, and turns Pick's empty list into
// nullopt so that front() is never called on it.
std::optional<std::string> FileDialogs::PickOne(FilePicker picker, PickerKind kind) {
    picker.kind = kind;
    std::vector<std::string> chosen = Pick(picker);
    if (chosen.empty())
        return std::nullopt;
    return chosen.front();
}

std::optional<std::string> FileDialogs::OpenFile(FilePicker picker) {
    return PickOne(std::move(picker), PickerKind::openFile);
}

std::vector<std::string> FileDialogs::OpenFiles(FilePicker picker) {
    picker.kind = PickerKind::openFiles;
    return Pick(picker);
}

std::optional<std::string> FileDialogs::SaveFile(FilePicker picker) {
    return PickOne(std::move(picker), PickerKind::saveFile);
}

FileDialogs& Dialogs() {
    static FileDialogs real;
    FileDialogs* installed = Installed();
    return installed != nullptr ? *installed : real;
}

// Just the pointer is kept, so the object must outlive its use here; install nullptr before
// destroying it.
void SetFileDialogs(FileDialogs* dialogs) {
    Installed() = dialogs;
}

}  // namespace veil::platform
