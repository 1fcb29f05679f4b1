// veil_clip_form_tool: the clipboard tool's window, driven as a user would on Qt's offscreen
// platform, for the real-browser checks.
//
//   veil_clip_form_tool script|charrefs INPUT OUTPUT
//
// The bytes of INPUT go onto the system clipboard as text; the window is opened (its showing
// pastes them), the encoding is chosen in its list, Encrypt and "Copy to Clipboard" are clicked,
// and the text then on the clipboard is written to OUTPUT (empty when nothing was copied). Ends
// with status 1 when a step fails, 2 on a wrong command line.
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "app/linkLabel.h"
#include "app/protClp.h"
#include "platform/code_page.h"

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "script") != 0 && std::strcmp(argv[1], "charrefs") != 0)) {
        std::cerr << "usage: veil_clip_form_tool script|charrefs INPUT OUTPUT\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "veil_clip_form_tool: cannot read " << argv[2] << "\n";
        return 1;
    }
    const std::string fragment{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    QGuiApplication::clipboard()->setText(veil::platform::ToScreen(fragment),
                                          QClipboard::Clipboard);

    veil::app::TClpProtForm tool;
    tool.show();
    QApplication::processEvents();
    const int index = std::strcmp(argv[1], "script") == 0 ? 0 : 1;
    if (tool.tb_type->currentIndex() != index) {
        tool.tb_type->setCurrentIndex(index);
        emit tool.tb_type->activated(index);
    }
    // An empty clipboard gave no change to encode: Encrypt does it.
    tool.bt_Enc->click();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QTest::mouseClick(tool.lb_copy, Qt::LeftButton);
    const std::string encoded =
        veil::platform::FromScreen(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << encoded;
    out.close();
    if (!out) {
        std::cerr << "veil_clip_form_tool: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
