#pragma once

#include <functional>
#include <string>

#include "platform/ini_file.h"

namespace veil::localisation {

// The text lookup. It keeps no state and no cache: every call reads the settings file and the
// language file again, so a language chosen or a language file edited while the program runs
// counts at the very next lookup. Nothing here fails or shows anything.

// The settings file: the program folder + "settings.ini".
std::string SettingsFilePath();

// The chosen language: [main] lang of the settings file, default "" (no language: built-in
// English).
std::string CurrentLanguage();

// The language file of a language: the program folder + "Lang/" + language + ".lng".
std::string LanguageFilePath(const std::string& language);
// That file, for reading only (the system never writes a language file). Each read reads it
// afresh; a window that localises many controls at once reads them from one Snapshot().
platform::IniFile LanguageFile(const std::string& language);

// The text of key in section of the chosen language file, with the line-break mark expanded; the
// default, unchanged, when no language is chosen; the default (without its trailing blanks, as
// the file reader gives it) when the file or the key is missing.
std::string LocalizedText(const std::string& section, const std::string& key,
                          const std::string& def);

// Every "CRLF" (those four capital letters, nothing else) becomes the two bytes CR LF.
std::string ExpandCrlf(std::string text);

// Tests: told of every text the program asks for, with the section, the key and the default of
// the place that asks, whether or not the chosen file has the key: each call of LocalizedText,
// and each text a window reads from its section (dialog_texts.h; with no language chosen a
// window reads none). An empty observer ends the watch.
using LookupObserver =
    std::function<void(const std::string& section, const std::string& key, const std::string& def)>;
void ObserveLookups(LookupObserver observer);
void NoteLookup(const std::string& section, const std::string& key, const std::string& def);

}  // namespace veil::localisation
