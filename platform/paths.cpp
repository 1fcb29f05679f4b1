/*
 * Splits, joins, checks and displays paths, and determines the program folder. The text functions
 * look at the string alone, while the existence, creation and deletion functions ask the file
 * system at each call. ProgramFolder and SetProgramFolder share one cached string behind a mutex;
 * an empty cache makes the next ProgramFolder call read the link of the running executable.
 */
#include "platform/paths.h"

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace veil::platform {

namespace {

std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}

std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

std::string ExecutableFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long target without an error, so a result that fills all 4096 bytes may be
    // incomplete and is refused like a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return "./";
    buffer.resize(static_cast<std::size_t>(n));
    const std::string folder = FolderPart(buffer);
    return folder.empty() ? "./" : folder;
}

}  // namespace

std::string VisibleName(const std::string& path) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    const auto hex = [&shown](unsigned char c) {
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 15];
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // C1 controls are C2 followed by 80 to 9F in UTF-8. The mask keeps the top three bits of
        // the second byte, so C2 85 is shown as \xc2\x85 while C2 A9 passes through unchanged.
        const bool c1 = c == 0xC2 && i + 1 < path.size() &&
                        (static_cast<unsigned char>(path[i + 1]) & 0xE0) == 0x80;
        if (c == '\n' || c == '\r' || c == '\t') {
            shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c1) {
            hex(c);
            // Steps over the second byte here, so that the loop does not handle it again.
            hex(static_cast<unsigned char>(path[++i]));
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string ProgramFolder() {
    // Held over the test, the fill and the copy for the caller, so a concurrent SetProgramFolder
    // cannot change the string in between.
    std::lock_guard lock(FolderMutex());
    std::string& folder = ChosenFolder();
    if (folder.empty())
        folder = ExecutableFolder();
    return folder;
}

void SetProgramFolder(std::string folder) {
    // The empty text must stay empty, because that is what makes ProgramFolder determine the
    // folder anew.
    if (!folder.empty() && folder.back() != kPathSep)
        folder += kPathSep;
    std::lock_guard lock(FolderMutex());
    ChosenFolder() = std::move(folder);
}

std::string JoinPath(const std::string& a, const std::string& b) {
    // An empty a yields b unchanged; adding a separator would turn a relative name into an
    // absolute path.
    if (a.empty() || a.back() == kPathSep)
        return a + b;
    return a + kPathSep + b;
}

std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind(kPathSep);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.rfind(kPathSep);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool DeleteFile(const std::string& path) {
    struct stat st {};
    // lstat examines a symbolic link itself, so a link to a folder passes this test and unlink
    // removes the link, not the folder.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

std::string WithoutTrailingSlash(std::string folder) {
    // Stopping at one character keeps the root: "//" becomes "/", never the empty text.
    while (folder.size() > 1 && folder.back() == kPathSep)
        folder.pop_back();
    return folder;
}

bool IsRootPath(const std::string& path) {
    return !path.empty() && path.find_first_not_of(kPathSep) == std::string::npos;
}

bool IsValidOutputFolder(const std::string& path) {
    return !path.empty() && path[0] == kPathSep && !IsRootPath(path);
}

}  // namespace veil::platform
