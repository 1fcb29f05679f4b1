/*
 * Gives a tool its output name, its input picker, a browser view of a file and an undo of its last
 * write. ReadStartFolder fetches the picker's folder, which then travels in the caller's string
 * and is updated by ChooseInputFile. For undo, Remember must run once the output is on disk: it
 * records the file's identity, and UndoWrite deletes only while a fresh look at the path finds the
 * same identity.
 */
#include "app/singleFile.h"

#include <filesystem>

#include <QUrl>

#include <sys/stat.h>

#include "localisation/text_lookup.h"
#include "platform/ini_file.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace veil::app {

using localisation::LocalizedText;

namespace {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;
};

// stat follows symbolic links, so a link and its target give one identity. An empty path, a failed
// stat and anything but a regular file, such as a folder, give exists false and zeros.
FileIdentity Identify(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    return {true, info.st_dev, info.st_ino, info.st_size,
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace

std::string ProtectedOutputName(const std::string& path) {
    const std::size_t nameStart = path.rfind(platform::kPathSep) + 1;  // 0 when there is none
    const std::size_t dot = path.rfind('.');
    // For "a.b/page" the dot is at 1 and the name starts at 4, so the suffix goes to the end;
    // "a.b/page.htm" has its last dot at 8 and becomes "a.b/page__protected.htm".
    if (dot == std::string::npos || dot <= nameStart) {
        return path + "__protected";
    }
    return path.substr(0, dot) + "__protected" + path.substr(dot);
}

std::string TrimControls(const std::string& text) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // trimmed as blanks.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

void ViewFileInBrowser(const std::string& text, const std::string& notFoundDefault) {
    const std::string name = TrimControls(text);
    if (name.empty()) {
        platform::Boxes().ShowMessage(
            LocalizedText("msg", "efnntf", "Enter file name in the nearest text field"));
        return;
    }
    if (!platform::FileExists(name)) {
        platform::Boxes().ShowMessage("\"" + name + "\":\n\n " +
                                      LocalizedText("msg", "fnf", notFoundDefault));
        return;
    }
    // With an error code, absolute() reports a failure there instead of throwing, and the name is
    // then used as typed.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    const QUrl url = QUrl::fromLocalFile(
        platform::FileNameToQt(error ? name : absolute.lexically_normal().string()));
    platform::ShellOpen(url.toEncoded().toStdString());
}

platform::FilePicker HtmlFilePicker(const std::string& folder) {
    platform::FilePicker picker;
    picker.kind = platform::PickerKind::openFile;
    picker.title = "Express protect file";
    picker.filters = {{"HTML files (*.htm, *.sht*, *.php*, *.pht*)",
                       "*.htm; *.sht*; *.php*; *.pht*; *.html; *.shtml"},
                      {"All files (*.*)", "*.*"}};
    picker.filterIndex = 1;
    picker.folder = folder;
    picker.mustExist = true;
    return picker;
}

void WrittenFile::Remember(const std::string& output, const std::string& input) {
    const FileIdentity written = Identify(output);
    const FileIdentity source = Identify(input);
    path_ = output;
    device_ = written.device;
    inode_ = written.inode;
    size_ = written.size;
    modified_ = written.modified;
    // Both must exist, as two missing files would match by their zeros. Comparing device and inode
    // finds the same file under two spellings or hard links.
    isInput_ = written.exists && source.exists && written.device == source.device &&
               written.inode == source.inode;
}

void WrittenFile::Forget() {
    *this = WrittenFile();
}

// A refused or failed delete keeps the record, so a later call can try again; a successful one
// empties it.
bool WrittenFile::Delete() {
    if (path_.empty() || isInput_) {
        return false;
    }
    const FileIdentity now = Identify(path_);
    // Replaced or changed since it was written: not ours to delete.
    if (!now.exists || now.device != device_ || now.inode != inode_ || now.size != size_ ||
        now.modified != modified_) {
        return false;
    }
    if (!platform::DeleteFile(path_)) {
        return false;
    }
    Forget();
    return true;
}

bool UndoWrite(WrittenFile& written) {
    const std::string path = written.Path();
    if (written.Delete()) {
        return true;
    }
    platform::Boxes().ShowMessage(LocalizedText("msg", "candel", "Can't delete the file:") + " \"" +
                                  path + "\".");
    return false;
}

std::string ReadStartFolder(const std::string& key) {
    return platform::IniFile(localisation::SettingsFilePath()).ReadString("common", key, "");
}

std::optional<std::string> ChooseInputFile(const std::string& key, std::string& startFolder) {
    const auto chosen = platform::Dialogs().OpenFile(HtmlFilePicker(startFolder));
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    const std::string folder = platform::FolderPart(*chosen);
    platform::IniFile(localisation::SettingsFilePath()).WriteString("common", key, folder);
    startFolder = folder;
    return chosen;
}

}  // namespace veil::app
