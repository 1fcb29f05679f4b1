/*
 * Finds a text in two steps on each call: the settings file names the language, then that
 * language's file gives the value. The one thing kept between calls is the observer, which is told
 * of a lookup before either file is read.
 */
#include "localisation/text_lookup.h"

#include "platform/paths.h"

namespace veil::localisation {

namespace {

// A static inside the function is built at first use, so the observer can be set even while other
// globals are being initialised.
LookupObserver& Observer() {
    static LookupObserver observer;
    return observer;
}

}  // namespace

void ObserveLookups(LookupObserver observer) {
    Observer() = std::move(observer);
}

void NoteLookup(const std::string& section, const std::string& key, const std::string& def) {
    // Calling an empty std::function would throw, hence the test.
    if (Observer()) {
        Observer()(section, key, def);
    }
}

std::string SettingsFilePath() {
    return platform::ProgramFolder() + "settings.ini";
}

std::string CurrentLanguage() {
    return platform::IniFile(SettingsFilePath()).ReadString("main", "lang", "");
}

std::string LanguageFilePath(const std::string& language) {
    return platform::ProgramFolder() + "Lang/" + language + ".lng";
}

platform::IniFile LanguageFile(const std::string& language) {
    return platform::IniFile(LanguageFilePath(language));
}

std::string LocalizedText(const std::string& section, const std::string& key,
                          const std::string& def) {
    NoteLookup(section, key, def);
    const std::string language = CurrentLanguage();
    if (language.empty())
        return def;
    return ExpandCrlf(LanguageFile(language).ReadString(section, key, def));
}

std::string ExpandCrlf(std::string text) {
    // Replacing from left to right equals the repeated search from the start: the inserted CR LF
    // can never be part of a new mark.
    static const std::string mark = "CRLF";
    std::size_t at = 0;
    while ((at = text.find(mark, at)) != std::string::npos) {
        text.replace(at, mark.size(), "\r\n");
        // Steps over the two inserted bytes: in "aCRLFb" the mark is at 1, and the search goes on
        // at 3, the "b".
        at += 2;
    }
    return text;
}

}  // namespace veil::localisation
