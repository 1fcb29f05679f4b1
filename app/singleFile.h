#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/file_dialogs.h"

// What the two single-file tools (express protection and the password page tool) share: the
// proposed output name, the view buttons, the file picker and the file that Undo may delete.
namespace veil::app {

// The input path with "__protected" inserted before the dot of its file name's extension, or
// appended when the file name has no dot or only one as its first character (".htaccess"). Only
// the name after the last "/" is looked at, so a dot in a folder name never counts. The path is
// used untrimmed; nothing is looked up on disk.
std::string ProtectedOutputName(const std::string& path);

// The view buttons: the text trimmed of codes 0 to 32 at both ends; an empty text gives the
// "efnntf" message, an existing file is opened by the desktop as a file URL (so a name such as
// "http:x.htm" is never taken for a web address), any other name gives the quoted name, ":", two
// line feeds, a blank and the "fnf" message with notFoundDefault.
void ViewFileInBrowser(const std::string& text, const std::string& notFoundDefault);

// Codes 0 to 32 removed at both ends.
std::string TrimControls(const std::string& text);

// The input file picker of both tools, starting in folder.
platform::FilePicker HtmlFilePicker(const std::string& folder);

// The start folder of the picker, kept under key in section [common] of the settings file.
std::string ReadStartFolder(const std::string& key);
// Shows the picker from startFolder. The chosen file's folder is stored under key at once,
// whether or not the main window saves its settings at the end, and becomes the start folder; a
// write that fails raises before anything else changes. nullopt when the picker is cancelled.
std::optional<std::string> ChooseInputFile(const std::string& key, std::string& startFolder);

// Remembers the file that the last Encrypt or Protect wrote, so that Undo deletes that file and
// no other, whatever the edits show by then.
class WrittenFile {
  public:
    // The output has just been written from input.
    void Remember(const std::string& output, const std::string& input);
    void Forget();
    bool Empty() const { return path_.empty(); }
    const std::string& Path() const { return path_; }
    // Deletes the file when it is still the one written and not the input itself (the input
    // replaced by its protected page: deleting it would lose the page). True when deleted.
    bool Delete();

  private:
    std::string path_;
    bool isInput_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    long long modified_ = 0;  // nanoseconds
};

// Undo: deletes the written file, or shows the "candel" message naming it. True when deleted.
bool UndoWrite(WrittenFile& written);

}  // namespace veil::app
