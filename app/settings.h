#pragma once

#include <string>

namespace veil::app {

// The option keys of section [Common] of the settings file, declared once for the reader and the
// writer, in the order in which they are written.
enum class OptionKind {
    protectionType,  // CrType: the three protection radios as 0, 1 or 2
    check,           // a check box, "1" or "0"
    text,            // an edit's text, unchanged
    number,          // an edit's text read as it stands, written as the whole number it converts to
    wizardOnStart,   // useNPW: the field when read, the wizard's "Use New Project Wizard on start"
                     // box when written
};

struct OptionKey {
    const char* key;      // as written
    const char* readKey;  // as asked for when read (names match without regard to case)
    OptionKind kind;
    const char* control;  // the main window's component, by name
    const char* def;      // the read default: "1"/"0" for bools, the text for texts
};

inline constexpr const char* kSettingsCommon = "Common";
inline constexpr const char* kSettingsTags = "TagsToSkip";
// The grid rows that the settings file keeps: 1 to 21 (row 21 lies below the rows shown).
inline constexpr int kFirstStoredTagRow = 1;
inline constexpr int kLastStoredTagRow = 21;

inline constexpr OptionKey kSettingsOptionKeys[] = {
    {"CrType", "CrType", OptionKind::protectionType, nullptr, "0"},
    {"CrHEAD", "CrHEAD", OptionKind::check, "check_encHEAD", "0"},
    {"DisCache", "DisCache", OptionKind::check, "check_DisCache", "1"},
    {"DisRobots", "DisRobots", OptionKind::check, "check_DisRobots", "0"},
    {"Revisit", "Revisit", OptionKind::check, "check_Revisit", "0"},
    {"Expired", "Expired", OptionKind::check, "check_Expired", "0"},
    {"DisRMouse", "DisRMouse", OptionKind::check, "check_DisRMouse", "0"},
    {"RMouseStr", "RMouseStr", OptionKind::text, "edit_RMouse", ""},
    {"DisOff", "DisOff", OptionKind::check, "check_DisOff", "1"},
    {"DisOffStr", "DisOffStr", OptionKind::text, "edit_DisOff", ""},
    {"Copy", "Copy", OptionKind::check, "check_Copy", "0"},
    {"CopyStr", "CopyStr", OptionKind::text, "edit_Copy", ""},
    {"is200", "is200", OptionKind::check, "check_200", "0"},
    {"200", "200", OptionKind::text, "edit_200", ""},
    {"KillFrames", "KillFrames", OptionKind::check, "check_KillFrames", "0"},
    {"sign", "sign", OptionKind::check, "check_sign", "1"},
    {"skip128", "skip128", OptionKind::check, "check_skip128", "1"},
    {"IE6IT", "IE6IT", OptionKind::check, "check_IE6IT", "0"},
    {"disSelect", "disSelect", OptionKind::check, "check_disSelect", "0"},
    {"disPrint", "disPrint", OptionKind::check, "check_disPrint", "0"},
    {"stBar", "stbar", OptionKind::check, "check_status", "0"},
    {"stBarScr", "stbarScr", OptionKind::check, "check_scr", "0"},
    {"stBarText", "stbarText", OptionKind::text, "edit_status",
     "Type here a text for the status bar"},
    {"stBarWidth", "stbarWidth", OptionKind::number, "edit_width", "100"},
    {"stBarSpeed", "stbarSpeed", OptionKind::number, "edit_speed", "100"},
    {"useNPW", "useNPW", OptionKind::wizardOnStart, nullptr, "1"},
};

// "st" or "en" followed by the row number in decimal.
std::string TagKey(const char* prefix, int row);

}  // namespace veil::app
