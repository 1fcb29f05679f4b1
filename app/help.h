#pragma once

#include <string>

namespace veil::app {

// The help pages are HTML files in the folder "help" of the program folder, named as the pages
// of the help file. A page is given as a path that begins with "/" ("/t_res.htm"); with no page
// the help opens at "help/index.htm". The page is opened in the browser; nothing is reported when
// there is none or the page is missing.
void OpenHelpTopic(const std::string& page);
// The help file path that OpenHelpTopic hands to the browser.
std::string HelpTopicPath(const std::string& page);

// Starts the browser with one argument (a path or a web address), passed whole; not waited for,
// and nothing is reported when no browser is found or it does not start.
void LaunchBrowser(const std::string& argument);

}  // namespace veil::app
