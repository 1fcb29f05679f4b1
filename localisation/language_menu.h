#pragma once

#include <string>
#include <vector>

namespace veil::localisation {

// What the first-run window puts before each language name in its list.
inline constexpr const char* kLanguageChoicePrefix = "I prefer ";

// The languages present: the entries of the program folder's Lang folder whose names end in
// ".lng" in any letter case (files and folders alike), less those four characters, in the order
// of the folder listing. A name that begins with "." is no language. A missing or empty folder
// gives none.
std::vector<std::string> ListLanguageNames();

// Stores the choice as [main] lang of the settings file; the empty name means the built-in
// English. A write that fails raises the settings file's error and changes nothing.
void StoreLanguageChoice(const std::string& language);

}  // namespace veil::localisation
