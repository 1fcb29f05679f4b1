#pragma once

#include <string>
#include <vector>

namespace veil::platform {
class IniSnapshot;
}

namespace veil::app {

// A project is always written into the program folder's "Projects" folder under its name.
inline constexpr const char* kProjectsFolder = "Projects";
inline constexpr const char* kProjectExtension = ".qvmp";

// The program folder + "Projects", without a trailing "/".
std::string ProjectsFolderPath();

// The program folder + "Projects/" + name + ".qvmp". The name is not checked here: one that
// holds "/" would lead out of the folder, and the save refuses it.
std::string ProjectFilePath(const std::string& projectName);

// Makes the Projects folder (one level) where it is missing, as on a new install; where it
// cannot be made, raises the write error of the project file at path with the system's reason.
void MakeProjectsFolder(const std::string& path);

// The message for a project name that holds "/".
std::string ProjectNameSlashText(const std::string& projectName);

// The project name that Save project as takes from the chosen file's name: everything from the
// first ".qvmp" on goes ("site.qvmp" and "site.qvmp.old" give "site").
std::string ProjectNameFromSavedName(const std::string& fileName);
// The project name that opening a file takes from its name: when ".qvmp" occurs anywhere, the
// last five characters go ("site.qvmp" gives "site", "site.qvmp.old" gives "site.qvm"); letter
// case counts.
std::string ProjectNameFromOpenedName(const std::string& fileName);

// A Count up to this many is taken as the file says, a missing key giving an empty entry. Beyond
// it the count is not believed: only the entries that the file holds are read, so a damaged
// Count cannot make the list grow without end.
inline constexpr int kTrustedEntryCount = 100000;

// The entries of section [Files] in key order "0", "1", ..., as stored.
std::vector<std::string> ReadProjectEntries(const platform::IniSnapshot& ini);

}  // namespace veil::app
