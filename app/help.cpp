/*
 * Builds the path of a help page and starts the browser on it.
 */
#include "app/help.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace veil::app {

std::string HelpTopicPath(const std::string& page) {
    // ProgramFolder() has to end in "/", as "help" is joined straight to it; "/t_res.htm" gives
    // "help/t_res.htm" below that folder.
    return platform::ProgramFolder() + "help" + (page.empty() ? std::string("/index.htm") : page);
}

void OpenHelpTopic(const std::string& page) {
    LaunchBrowser(HelpTopicPath(page));
}

void LaunchBrowser(const std::string& argument) {
    const std::string browser = platform::BrowserProgram();
    if (browser.empty()) {
        return;
    }
    platform::Processes().Start(browser, {argument});
}

}  // namespace veil::app
