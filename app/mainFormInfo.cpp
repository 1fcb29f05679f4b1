// The main window's commands that show the quick intro and the about box.

#include "app/about.h"
#include "app/application.h"
#include "app/mainForm.h"
#include "app/qintro.h"

namespace veil::app {

void TmainForm::QuickIntro1Click() {
    if (TqintroForm* intro = app_.qintroForm()) {
        intro->exec();
    }
}

void TmainForm::About1Click() {
    if (TForm2* about = app_.Form2()) {
        about->exec();
    }
}

}  // namespace veil::app
