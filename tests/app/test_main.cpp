// The test program owns the QApplication. It runs on Qt's offscreen platform unless the caller
// chose another. With --window-pictures FOLDER it writes a picture of every page of the main
// window instead of running the tests (with --language NAME as well: in that language).

#include <cstring>

#include <gtest/gtest.h>
#include <QApplication>

#include "window_pictures.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    const char* pictures = nullptr;
    const char* language = "";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--window-pictures") == 0) {
            pictures = argv[i + 1];
        } else if (std::strcmp(argv[i], "--language") == 0) {
            language = argv[i + 1];
        }
    }
    if (pictures != nullptr) {
        return veil::app::testing::WriteWindowPictures(pictures, language);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
