#pragma once

#include <initializer_list>
#include <string>

class QWidget;

namespace veil::localisation {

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

}  // namespace veil::localisation
