#pragma once

#include <string>

namespace veil::app::testing {

// Renders the main window once per page, each menu, the folder dialogs, the about box and each
// page of the new-project wizard into PNG files in folder. Returns 0 when every picture was
// written.
int WriteWindowPictures(const std::string& folder);

}  // namespace veil::app::testing
