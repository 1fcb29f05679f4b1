#include "app/application.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/about.h"
#include "app/addfolderdlg.h"
#include "app/alreadyProtected.h"
#include "app/express.h"
#include "app/fBrowser.h"
#include "app/help.h"
#include "app/mainForm.h"
#include "app/newWiz.h"
#include "app/pp_select.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "app/qintro.h"
#include "localisation/first_run.h"
#include "platform/error_box.h"

namespace veil::app {

Application::Application(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    platform::SetApplicationTitle(kApplicationTitle);
}

Application::~Application() {
    endTimer_.reset();
    // The windows go in reverse order of creation.
    ppForm_.reset();
    pwdProtForm_.reset();
    clpProtForm_.reset();
    qintroForm_.reset();
    expressForm_.reset();
    reprForm_.reset();
    newForm_.reset();
    folderBrowser_.reset();
    firstForm_.reset();
    addFolder_.reset();
    Form2_.reset();
    mainForm_.reset();
}

void Application::CreateForms() {
    // 1. The main window; its creation runs FormCreate.
    mainForm_ = std::make_unique<TmainForm>(*this);
    mainForm_->WireToolCommands();
    // 2. The about box, with the program's icon.
    Form2_ = std::make_unique<TForm2>(mainForm_->windowIcon());
    // 3. The add-folder dialog.
    addFolder_ = std::make_unique<TaddFolder>();
    // 4. The first-run window.
    firstForm_ = std::make_unique<localisation::TfirstForm>([this] { RelocalizeWindows(); },
                                                            [] { OpenHelpTopic(""); });
    // 5. The folder browser.
    folderBrowser_ = std::make_unique<TfolderBrowser>();
    // 6. The new-project wizard.
    newForm_ = std::make_unique<TnewForm>(*this);
    // 7. The re-protection prompt.
    reprForm_ = std::make_unique<TreprForm>();
    // 8. Express protection; with "-e" and a file on the command line its creation shows it.
    expressForm_ = std::make_unique<TexpressForm>(*this);
    // 9. The quick intro.
    qintroForm_ = std::make_unique<TqintroForm>();
    // 10. The clipboard tool.
    clpProtForm_ = std::make_unique<TClpProtForm>();
    // 11. The password page tool.
    pwdProtForm_ = std::make_unique<TPwdProtForm>();
    // 12. The password file picker.
    ppForm_ = std::make_unique<TppForm>();
}

int Application::Run() {
    if (mainForm_ != nullptr) {
        mainForm_->show();
    }
    QApplication::exec();
    if (endTimer_ != nullptr) {
        endTimer_->stop();
    }
    return 0;
}

void Application::Terminate() {
    terminateRequested_ = true;
    if (endTimer_ != nullptr) {
        return;
    }
    // One queued end would be lost when a modal window's loop took it before the message loop
    // started (the loop forgets an end asked for before it runs). So the request stays until the
    // loop itself has ended: each turn closes a modal window as cancelled, or ends the loop.
    endTimer_ = std::make_unique<QTimer>();
    endTimer_->setInterval(0);
    QObject::connect(endTimer_.get(), &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                // Cancelled as such, not as the window's own Esc would: the first-run window's
                // Esc stores a language, which the end of the program must not.
                dialog->QDialog::done(QDialog::Rejected);
            } else {
                modal->close();
            }
            return;
        }
        QCoreApplication::exit(0);
    });
    endTimer_->start();
}

void Application::RelocalizeWindows() {
    if (mainForm_ != nullptr) {
        mainForm_->formLocalize();
    }
    if (newForm_ != nullptr) {
        newForm_->formLocalize();
    }
    if (expressForm_ != nullptr) {
        expressForm_->formLocalize();
    }
    if (addFolder_ != nullptr) {
        addFolder_->formLocalize();
    }
    if (reprForm_ != nullptr) {
        reprForm_->formLocalize();
    }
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
