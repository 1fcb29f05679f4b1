#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

namespace veil::platform {

// One entry of a picker's filter list as the windows name it: the caption the user sees and its
// patterns separated by ";" ("HTML documents (*.htm; *.html)", "*.htm; *.html").
struct FileFilter {
    std::string caption;
    std::string patterns;
};

// The Qt form of a filter entry: the caption without its own list of patterns, then the patterns
// separated by blanks in parentheses ("HTML documents (*.htm *.html)"). "*.*" becomes "*", so
// that names without a dot are shown too, as the Windows pickers show them.
QString QtNameFilter(const FileFilter& filter);

// File names are bytes: they reach the dialog and come back in the file-name encoding, never
// through the screen's code page.
QString FileNameToQt(const std::string& name);
std::string FileNameFromQt(const QString& name);

enum class PickerKind { openFile, openFiles, saveFile };

// What a window asks of a file picker.
struct FilePicker {
    PickerKind kind = PickerKind::openFile;
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;           // the entry shown first, counted from 1
    std::string folder;            // the start folder; "" leaves the dialog's own
    std::string fileName;          // preset name, a bare name or a full path; "" for none
    std::string defaultExtension;  // save: added, with its dot, to a name typed without one
    bool mustExist = true;         // open: only an existing file can be chosen
    bool confirmOverwrite = true;  // save: asks before an existing file is chosen
};

// Every file picker of the system goes through this seam. The real one shows a QFileDialog over
// the active window.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;

    // The chosen files as full paths, in the dialog's order; empty when the picker was cancelled.
    // A picker of one file gives at most one.
    virtual std::vector<std::string> Pick(const FilePicker& picker);

    // The same with the kind set: one existing (or, without mustExist, any) file to open, several
    // to open, one to save.
    std::optional<std::string> OpenFile(FilePicker picker);
    std::vector<std::string> OpenFiles(FilePicker picker);
    std::optional<std::string> SaveFile(FilePicker picker);

  private:
    std::optional<std::string> PickOne(FilePicker picker, PickerKind kind);
};

// The pickers in use (the real ones unless a test installed others).
FileDialogs& Dialogs();
// Installs pickers (not owned); nullptr restores the real ones.
void SetFileDialogs(FileDialogs* dialogs);

// For tests: records every request and answers from a queue, one answer for each picker shown.
// The running test fails when a picker comes with no answer queued (it is then cancelled), when
// an answer holds more files than the picker allows, when an open picker that takes existing files
// only is answered with a missing one, and, at destruction or Verify(), when answers are left
// over. A save answer typed without an extension gets the default extension as the real dialog
// adds it. Link veil_platform_testing to use it.
class AnsweringFileDialogs : public FileDialogs {
  public:
    AnsweringFileDialogs() = default;
    AnsweringFileDialogs(const AnsweringFileDialogs&) = delete;
    AnsweringFileDialogs& operator=(const AnsweringFileDialogs&) = delete;
    ~AnsweringFileDialogs() override;

    // The next picker chooses these files (full paths).
    void QueueFiles(std::vector<std::string> paths) { answers_.push_back(std::move(paths)); }
    void QueueFile(std::string path) { QueueFiles({std::move(path)}); }
    // The next picker is cancelled.
    void QueueCancel() { answers_.emplace_back(); }

    // Every picker shown, in order.
    const std::vector<FilePicker>& Requests() const { return requests_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    // Fails the running test when answers are left over, and forgets them.
    void Verify();
    void Clear();

    std::vector<std::string> Pick(const FilePicker& picker) override;

  private:
    std::deque<std::vector<std::string>> answers_;
    std::vector<FilePicker> requests_;
};

}  // namespace veil::platform
