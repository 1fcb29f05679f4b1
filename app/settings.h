#pragma once

#include <string>

namespace veil::app {

// The keys of section [Common] of the settings file and of project files, declared once for the
// readers and the writers of both. Each file takes the rows that name it, in table order, which is
// the order in which it is written. Where the two files name one option apart (the selection
// option) or read it with another default (selection and printing), each file has its own row.
enum class OptionKind {
    version,         // ver: written "1"; a project file whose value is not "1" is refused
    protectionType,  // CrType: the three protection radios as 0, 1 or 2
    check,           // a check box, "1" or "0"
    text,            // an edit's text, unchanged
    number,          // an edit's text read as it stands, written as the whole number it converts to
    wizardOnStart,   // useNPW: the field when read, the wizard's "Use New Project Wizard on start"
                     // box when written
};

// Which files keep a key.
enum KeyFiles : unsigned {
    kInSettings = 1,
    kInProject = 2,
    kInBoth = kInSettings | kInProject,
};

struct OptionKey {
    const char* key;      // as written
    const char* readKey;  // as asked for when read (names match without regard to case)
    OptionKind kind;
    const char* control;  // the main window's component, by name
    const char* def;      // the read default: "1"/"0" for bools, the text for texts
    unsigned files;       // KeyFiles
};

inline constexpr const char* kCommonSection = "Common";
inline constexpr const char* kTagsSection = "TagsToSkip";
inline constexpr const char* kFilesSection = "Files";
// The grid rows that both files keep: 1 to 21 (row 21 lies below the rows shown).
inline constexpr int kFirstStoredTagRow = 1;
inline constexpr int kLastStoredTagRow = 21;

inline constexpr OptionKey kOptionKeys[] = {
    {"ver", "ver", OptionKind::version, nullptr, "x", kInProject},
    {"SiteRoot", "SiteRoot", OptionKind::text, "edit_SiteRoot", "", kInProject},
    {"FolderToSave", "FolderToSave", OptionKind::text, "edit_FolderToSave", "", kInProject},
    {"CrType", "CrType", OptionKind::protectionType, nullptr, "0", kInBoth},
    {"CrHEAD", "CrHEAD", OptionKind::check, "check_encHEAD", "0", kInBoth},
    {"DisCache", "DisCache", OptionKind::check, "check_DisCache", "1", kInBoth},
    {"DisRobots", "DisRobots", OptionKind::check, "check_DisRobots", "0", kInBoth},
    {"Revisit", "Revisit", OptionKind::check, "check_Revisit", "0", kInBoth},
    {"Expired", "Expired", OptionKind::check, "check_Expired", "0", kInBoth},
    {"DisRMouse", "DisRMouse", OptionKind::check, "check_DisRMouse", "0", kInBoth},
    {"RMouseStr", "RMouseStr", OptionKind::text, "edit_RMouse", "", kInBoth},
    {"DisOff", "DisOff", OptionKind::check, "check_DisOff", "1", kInBoth},
    {"DisOffStr", "DisOffStr", OptionKind::text, "edit_DisOff", "", kInBoth},
    {"Copy", "Copy", OptionKind::check, "check_Copy", "0", kInBoth},
    {"CopyStr", "CopyStr", OptionKind::text, "edit_Copy", "", kInBoth},
    {"is200", "is200", OptionKind::check, "check_200", "0", kInBoth},
    {"200", "200", OptionKind::text, "edit_200", "", kInBoth},
    {"KillFrames", "KillFrames", OptionKind::check, "check_KillFrames", "0", kInBoth},
    {"sign", "sign", OptionKind::check, "check_sign", "1", kInBoth},
    {"skip128", "skip128", OptionKind::check, "check_skip128", "1", kInBoth},
    {"IE6IT", "IE6IT", OptionKind::check, "check_IE6IT", "0", kInBoth},
    {"disSelect", "disSelect", OptionKind::check, "check_disSelect", "0", kInSettings},
    {"disSel", "disSel", OptionKind::check, "check_disSelect", "1", kInProject},
    {"disPrint", "disPrint", OptionKind::check, "check_disPrint", "0", kInSettings},
    {"disPrint", "disPrint", OptionKind::check, "check_disPrint", "1", kInProject},
    {"stBar", "stbar", OptionKind::check, "check_status", "0", kInBoth},
    {"stBarScr", "stbarScr", OptionKind::check, "check_scr", "0", kInBoth},
    {"stBarText", "stbarText", OptionKind::text, "edit_status",
     "Type here a text for the status bar", kInBoth},
    {"stBarWidth", "stbarWidth", OptionKind::number, "edit_width", "100", kInBoth},
    {"stBarSpeed", "stbarSpeed", OptionKind::number, "edit_speed", "100", kInBoth},
    {"useNPW", "useNPW", OptionKind::wizardOnStart, nullptr, "1", kInSettings},
};

// "st" or "en" followed by the row number in decimal.
std::string TagKey(const char* prefix, int row);

}  // namespace veil::app
