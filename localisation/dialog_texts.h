#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include <QString>

#include "platform/ini_file.h"

class QWidget;

namespace veil::localisation {

// The mark (the dynamic property "tag") of a control whose text the language file may replace
// under the control's own name.
inline constexpr int kLocalizableTag = 4;

// One section of the chosen language file, read from one snapshot of the file, so that every
// text a window gets in one go comes from the same state of the file.
class SectionTexts {
  public:
    // Empty when no language is chosen: the window then keeps all its texts.
    static std::optional<SectionTexts> OfChosenLanguage(std::string section);

    // The key's value for the screen, with the control's current text as the default, so that a
    // key the file lacks leaves the text exactly as it is, trailing blanks included. "CRLF" stays
    // as those four letters.
    QString Read(const char* key, const QString& current) const;
    // The key's value as it stands in the file, or def.
    std::string ReadRaw(const char* key, const std::string& def) const;

  private:
    SectionTexts(std::string section, platform::IniSnapshot file);
    std::string section_;
    platform::IniSnapshot file_;
};

// The text of a label, button, check box, radio button or group box (its caption); empty for
// any other control.
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

// The marked direct children of the container, in their order, each get the value of their own
// name. Children of nested containers are not visited.
void LocalizeMarkedChildren(QWidget& container, const SectionTexts& texts);

// One control of a dialog and the key of its text in the dialog's section of the language file.
struct DialogKey {
    const char* key;
    QWidget* control;  // a label, button, check box or group box
};

// Gives a dialog its texts from the chosen language file: the caption from "capt", then each
// control from its key, in the order given. Each key is read with the text the window or control
// has now as its default, so a key the file lacks leaves that text as it is. With no language
// chosen nothing changes. "CRLF" in a value stays as those four letters.
void LocalizeDialog(QWidget& dialog, const std::string& section,
                    std::initializer_list<DialogKey> keys);
// The same from texts already read, for a dialog that takes more from its section.
void LocalizeDialog(QWidget& dialog, const SectionTexts& texts,
                    std::initializer_list<DialogKey> keys);

// The same for a dialog whose texts follow the mark: the caption from "capt", then the marked
// direct children of each container in the order given.
void LocalizeMarkedDialog(QWidget& dialog, const std::string& section,
                          std::initializer_list<QWidget*> containers);

}  // namespace veil::localisation
