// The settings file: the options of the option pages, the tags-to-skip grid and whether the
// new-project wizard opens at start-up, read once at start-up and written at a close with
// "Save settings" ticked. Project files keep the same options through the same key table.

#include "app/settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/mainForm.h"
#include "app/stringGrid.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/str_to_int.h"

namespace veil::app {

namespace {

template <class W>
W* Control(const TmainForm& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        throw platform::Error(std::string("The main window has no control ") + name);
    }
    return widget;
}

}  // namespace

std::string TagKey(const char* prefix, int row) {
    return prefix + std::to_string(row);
}

void TmainForm::ReadSettings() {
    // Read once: every key below comes from the same state of the file. The field useNPW is read
    // among the options; reading it touches no control, so its place in the order makes no
    // difference.
    ReadOptionKeys(platform::IniSnapshot(localisation::SettingsFilePath()), kInSettings);
}

void TmainForm::ReadOptionKeys(const platform::IniSnapshot& ini, unsigned file) {
    // Every control takes its value from the file or from the read default; each one that changes
    // runs its change handler.
    for (const OptionKey& k : kOptionKeys) {
        if ((k.files & file) == 0) {
            continue;
        }
        switch (k.kind) {
            case OptionKind::version:
                // The reader has checked it before anything was read.
                break;
            case OptionKind::protectionType:
                // Any other value leaves the radios as they are.
                switch (ini.ReadInteger(kCommonSection, k.readKey, 0)) {
                    case 0:
                        radio_emailsonly->setChecked(true);
                        break;
                    case 1:
                        radio_hrefs->setChecked(true);
                        break;
                    case 2:
                        radio_hole->setChecked(true);
                        break;
                    default:
                        break;
                }
                break;
            case OptionKind::check:
                Control<QCheckBox>(*this, k.control)
                    ->setChecked(ini.ReadBool(kCommonSection, k.readKey, k.def[0] == '1'));
                break;
            case OptionKind::text:
            case OptionKind::number:
                // Width and speed are put into their edits as they stand, unchecked.
                Control<QLineEdit>(*this, k.control)
                    ->setText(platform::ToScreen(ini.ReadString(kCommonSection, k.readKey, k.def)));
                break;
            case OptionKind::wizardOnStart:
                useNPW = ini.ReadBool(kCommonSection, k.readKey, k.def[0] == '1');
                break;
        }
    }
    for (int row = kFirstStoredTagRow; row <= kLastStoredTagRow; ++row) {
        tagsList->SetCell(0, row, ini.ReadString(kTagsSection, TagKey("st", row), ""));
        tagsList->SetCell(1, row, ini.ReadString(kTagsSection, TagKey("en", row), ""));
    }
}

void TmainForm::WriteSettings() {
    // The keys are gathered and the file is replaced once. A width or speed that does not convert
    // stops the writing at its key with the conversion error: the keys before it are still written
    // and keep their new values, that key and all after it keep their old ones.
    platform::IniFile ini(localisation::SettingsFilePath());
    ini.BeginBatch();
    try {
        WriteOptionKeys(ini, kInSettings);
    } catch (...) {
        ini.CommitBatch();
        throw;
    }
    ini.CommitBatch();
}

void TmainForm::WriteOptionKeys(platform::IniFile& ini, unsigned file) {
    for (const OptionKey& k : kOptionKeys) {
        if ((k.files & file) == 0) {
            continue;
        }
        switch (k.kind) {
            case OptionKind::version:
                ini.WriteString(kCommonSection, k.key, "1");
                break;
            case OptionKind::protectionType:
                ini.WriteInteger(kCommonSection, k.key,
                                 radio_emailsonly->isChecked() ? 0
                                 : radio_hrefs->isChecked()    ? 1
                                                               : 2);
                break;
            case OptionKind::check:
                ini.WriteBool(kCommonSection, k.key,
                              Control<QCheckBox>(*this, k.control)->isChecked());
                break;
            case OptionKind::text:
                ini.WriteString(kCommonSection, k.key,
                                platform::FromScreen(Control<QLineEdit>(*this, k.control)->text()));
                break;
            case OptionKind::number:
                ini.WriteInteger(kCommonSection, k.key,
                                 platform::StrToInt(platform::FromScreen(
                                     Control<QLineEdit>(*this, k.control)->text())));
                break;
            case OptionKind::wizardOnStart:
                ini.WriteBool(kCommonSection, k.key, WizardOnStart());
                break;
        }
    }
    for (int row = kFirstStoredTagRow; row <= kLastStoredTagRow; ++row) {
        ini.WriteString(kTagsSection, TagKey("st", row), tagsList->Cell(0, row));
        ini.WriteString(kTagsSection, TagKey("en", row), tagsList->Cell(1, row));
    }
}

void TmainForm::Saveoptionsbeforequit1Click() {
    Saveoptionsbeforequit1->setChecked(!Saveoptionsbeforequit1->isChecked());
    // The box follows, and its own handler sets the menu item's mark again.
    check_SaveOptions->setChecked(Saveoptionsbeforequit1->isChecked());
}

void TmainForm::check_SaveOptionsClick() {
    Saveoptionsbeforequit1->setChecked(check_SaveOptions->isChecked());
}

}  // namespace veil::app
