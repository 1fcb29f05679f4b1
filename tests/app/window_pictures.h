#pragma once

#include <string>

namespace veil::app::testing {

// Renders the main window once per page, each menu, the folder dialogs, the about box and each
// page of the new-project wizard into PNG files in folder. Returns 0 when every picture was
// written. With a language name, the program runs in that language file of data/Lang, as a user
// who chose it would see it; with none, in the built-in English.
int WriteWindowPictures(const std::string& folder, const std::string& language);

}  // namespace veil::app::testing
