#pragma once

#include <string>

namespace veil::app::testing {

// Renders the main window once per page, each menu and the folder dialogs into PNG files in
// folder. Returns 0 when every picture was written.
int WriteWindowPictures(const std::string& folder);

}  // namespace veil::app::testing
