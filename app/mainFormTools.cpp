// The main window's commands that open the side tools: clipboard tool, password page tool and
// express protection. Each shows its window modally and ignores its result.

#include <QAction>

#include "app/application.h"
#include "app/express.h"
#include "app/mainForm.h"
#include "app/protClp.h"
#include "app/pwd_prot.h"
#include "platform/error_box.h"

namespace veil::app {

void TmainForm::WireToolCommands() {
    const std::pair<QAction*, void (TmainForm::*)()> items[] = {
        {Clipboardprotect1, &TmainForm::Clipboardprotect1Click},
        {PasswordprotectHTMLfile1, &TmainForm::PasswordprotectHTMLfile1Click},
        {Expressprotect1, &TmainForm::Expressprotect1Click},
    };
    for (const auto& [item, method] : items) {
        connect(item, &QAction::triggered, this,
                [this, method] { platform::Guarded([this, method] { (this->*method)(); }); });
    }
}

void TmainForm::Clipboardprotect1Click() {
    if (TClpProtForm* tool = app_.ClpProtForm()) {
        tool->exec();
    }
}

void TmainForm::PasswordprotectHTMLfile1Click() {
    if (TPwdProtForm* tool = app_.PwdProtForm()) {
        tool->exec();
    }
}

void TmainForm::Expressprotect1Click() {
    if (TexpressForm* tool = app_.expressForm()) {
        tool->exec();
    }
}

}  // namespace veil::app
