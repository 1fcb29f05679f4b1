// Project file names and the file list as a project file stores it.

#include "app/projectFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "app/settings.h"
#include "localisation/text_lookup.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::app {

namespace {

// Save project as cuts this much from the first ".qvmp" on: the rest of any ordinary name.
constexpr std::size_t kSavedNameCut = 128;

// "0", "1", ... as the keys are written: decimal digits without a leading zero.
bool EntryIndex(const std::string& key, std::int64_t& index) {
    // Ten digits reach 9999999999, which is why the index has 64 bits. Refusing a leading zero
    // keeps "07" from passing as entry 7.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) {
        return false;
    }
    index = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return false;
        }
        // For "42" the index goes from 0 to 4 and then to 4 * 10 + 2 = 42.
        index = index * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string ProjectsFolderPath() {
    // No separator is added here, so ProgramFolder() has to end with one.
    return platform::ProgramFolder() + kProjectsFolder;
}

std::string ProjectFilePath(const std::string& projectName) {
    return ProjectsFolderPath() + "/" + projectName + kProjectExtension;
}

void MakeProjectsFolder(const std::string& path) {
    const std::string folder = ProjectsFolderPath();
    // The branch below reads errno as CreateDir left it, so no other call may come between them.
    if (platform::DirectoryExists(folder) || platform::CreateDir(folder)) {
        return;
    }
    // Something else in the folder's place is named by the write itself ("Not a directory").
    if (errno != EEXIST) {
        platform::RaiseWriteError(path, errno);
    }
}

std::string ProjectNameSlashText(const std::string& projectName) {
    return "\"" + projectName + "\":\n\n" +
           localisation::LocalizedText(
               "msg", "prslash",
               "A project name cannot hold \"/\": the project is kept as a file of that name in "
               "the Projects folder. Please choose another name.");
}

std::string ProjectNameFromSavedName(const std::string& fileName) {
    std::string name = fileName;
    const std::size_t at = name.find(kProjectExtension);
    if (at != std::string::npos) {
        // For "site.qvmp.old" the match is at 4 and the nine characters from there go; erase()
        // stops by itself at the end of the name.
        name.erase(at, kSavedNameCut);
    }
    return name;
}

std::string ProjectNameFromOpenedName(const std::string& fileName) {
    std::string name = fileName;
    if (name.find(kProjectExtension) != std::string::npos) {
        // The match proves that the name has at least five characters, so the subtraction cannot
        // wrap below zero.
        name.erase(name.size() - 5);
    }
    return name;
}

std::vector<std::string> ReadProjectEntries(const platform::IniSnapshot& ini) {
    const std::int32_t count = ini.ReadInteger(kFilesSection, "Count", 0);
    std::vector<std::string> entries;
    // A missing, zero or negative Count gives an empty list, whatever numbered keys the section
    // holds.
    if (count <= 0) {
        return entries;
    }
    // In this branch the position in the result equals the key number, because missing keys still
    // take a place.
    if (count <= kTrustedEntryCount) {
        entries.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            entries.push_back(ini.ReadString(kFilesSection, std::to_string(i), ""));
        }
        return entries;
    }
    std::vector<std::int64_t> present;
    for (const std::string& key : ini.ReadSection(kFilesSection)) {
        std::int64_t index = 0;
        // The key "Count" itself drops out here, as its first character is no digit. With a Count
        // of 200000 and the keys "0", "7", "07" and "x", only 0 and 7 remain.
        if (EntryIndex(key, index) && index < count) {
            present.push_back(index);
        }
    }
    // Sorting by number puts 10 after 9, which sorting the key texts would not, and unique()
    // removes only neighbouring duplicates, so it needs the sorted order.
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    entries.reserve(present.size());
    // Gaps close up here: the keys 0 and 7 become the entries at positions 0 and 1.
    for (std::int64_t index : present) {
        entries.push_back(ini.ReadString(kFilesSection, std::to_string(index), ""));
    }
    return entries;
}

}  // namespace veil::app
