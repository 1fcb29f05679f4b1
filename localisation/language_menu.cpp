/*
 * Turns the listing of the Lang folder into language names and writes the chosen one to the
 * settings file, where CurrentLanguage finds it for the next lookup.
 */
#include "localisation/language_menu.h"

#include <cctype>

#include "localisation/text_lookup.h"
#include "platform/file_search.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace veil::localisation {

namespace {

constexpr std::size_t kExtensionLength = 4;  // ".lng"

// The file search would also take "x.lngold" for "*.lng"; only a real ".lng" names a language.
bool EndsInLng(const std::string& name) {
    // For a shorter name the unsigned subtraction below would wrap around and substr would throw.
    if (name.size() < kExtensionLength) {
        return false;
    }
    const std::string tail = name.substr(name.size() - kExtensionLength);
    const char* lng = ".lng";
    for (std::size_t i = 0; i < kExtensionLength; ++i) {
        // The cast matters for bytes above 127: where char is signed they are negative, and
        // tolower is undefined for such values.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != lng[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> ListLanguageNames() {
    std::vector<std::string> names;
    const std::string folder = platform::ProgramFolder() + "Lang";
    for (const platform::SearchRec& entry :
         platform::FindFiles(folder, "*.lng", platform::faAnyFile)) {
        if (entry.name.empty() || entry.name[0] == '.' || !EndsInLng(entry.name)) {
            continue;
        }
        // "German.LNG" has 10 characters, so the first 6 are kept: "German".
        names.push_back(entry.name.substr(0, entry.name.size() - kExtensionLength));
    }
    return names;
}

void StoreLanguageChoice(const std::string& language) {
    platform::IniFile(SettingsFilePath()).WriteString("main", "lang", language);
}

}  // namespace veil::localisation
