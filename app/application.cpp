#include "app/application.h"

#include <QApplication>
#include <QTimer>

#include "app/alreadyProtected.h"
#include "app/mainForm.h"
#include "app/pp_select.h"
#include "platform/error_box.h"

namespace veil::app {

Application::Application(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    platform::SetApplicationTitle(kApplicationTitle);
}

Application::~Application() {
    // The windows go in reverse order of creation.
    ppForm_.reset();
    reprForm_.reset();
    mainForm_.reset();
}

void Application::CreateForms() {
    // 1. The main window; its creation runs FormCreate.
    mainForm_ = std::make_unique<TmainForm>(*this);
    // 2 to 6 join here in their order as they are built: the about box, the add-folder dialog,
    // the first-run window, the folder browser, the new-project wizard.
    // 7. The re-protection prompt.
    reprForm_ = std::make_unique<TreprForm>();
    // 8 to 11 join here: express protection (which handles "-e" and a file on the command line),
    // the quick intro, the clipboard tool, the password page tool.
    // 12. The password file picker.
    ppForm_ = std::make_unique<TppForm>();
}

int Application::Run() {
    if (mainForm_ != nullptr) {
        mainForm_->show();
    }
    QApplication::exec();
    return 0;
}

void Application::Terminate() {
    // Queued: when asked before the loop runs, the loop first shows the main window and then ends.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

bool Application::ExpressOnCommandLine() const {
    if (arguments_.empty()) {
        return false;
    }
    std::string first = arguments_.front();
    for (char& c : first) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return first == "-e";
}

std::optional<std::string> Application::ProjectOnCommandLine() const {
    if (arguments_.empty() || ExpressOnCommandLine()) {
        return std::nullopt;
    }
    return arguments_.front();
}

}  // namespace veil::app
