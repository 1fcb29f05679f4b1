#pragma once

#include <string>

namespace veil::platform {

// Paths are 8-bit texts used byte for byte; folders are joined with "/".
inline constexpr char kPathSep = '/';

// The folder of the running program file, with its trailing "/". Taken from /proc/self/exe at the
// first call, unless SetProgramFolder chose another.
std::string ProgramFolder();
// Points the program folder elsewhere (tests, a relocated install); a missing trailing "/" is
// added. The empty text goes back to the folder of the program file.
void SetProgramFolder(std::string folder);

// a + "/" + b, without doubling a "/" that ends a.
std::string JoinPath(const std::string& a, const std::string& b);
// The folder part of a path: up to and including its last "/"; "" when it has none.
std::string FolderPart(const std::string& path);
// The name part: what follows the last "/".
std::string NamePart(const std::string& path);

// A path as it may stand in a message: control characters (and C1 controls written in UTF-8)
// shown as \n, \r, \t or \xHH, so that a name cannot start a new line of the message or send
// the terminal a sequence.
std::string VisibleName(const std::string& path);

// An existing file (links followed); a folder does not count.
bool FileExists(const std::string& path);
// An existing folder (links followed).
bool DirectoryExists(const std::string& path);
// Creates one folder level; false when it cannot (parent missing, already there, no right),
// with errno telling why.
bool CreateDir(const std::string& path);
// Removes a file (not a folder); false when it cannot.
bool DeleteFile(const std::string& path);

// A folder without its trailing "/" ("/site/" is the folder "/site"), except the root "/" itself.
std::string WithoutTrailingSlash(std::string folder);

// The root "/" (also written "//" and so on): where a Windows rule tests for a drive root.
bool IsRootPath(const std::string& path);
// An output folder must be absolute and below the root: begins with "/" and is not the root.
bool IsValidOutputFolder(const std::string& path);

}  // namespace veil::platform
