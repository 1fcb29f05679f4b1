#include <string>
#include <vector>

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "app/application.h"
#include "platform/error_box.h"
#include "platform/qt_translations.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The Yes and No of the message boxes and the file pickers' texts speak the desktop's
    // language, as the system's own did.
    const auto qtTexts = veil::platform::InstallQtTranslations(QLocale::system());
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    veil::app::Application application(std::move(arguments));
    // An error that escapes the start-up's own steps ends the program after the error box.
    veil::platform::Guarded([&] {
        application.CreateForms();
        application.Run();
    });
    return 0;
}
