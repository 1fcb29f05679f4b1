/*
 * Builds and runs modal Qt message boxes and translates the pressed button into an mr result. The
 * three MessageBoxes methods differ just in the icon and buttons they pass to RunBox, which does
 * the work for all of them. Callers get their object from Boxes(), which prefers the one set
 * through SetMessageBoxes and otherwise uses a built-in one.
 */
#include "platform/message_boxes.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/code_page.h"
#include "platform/error_box.h"

namespace veil::platform {

namespace {

MessageBoxes*& Installed() {
    static MessageBoxes* installed = nullptr;
    return installed;
}

QMessageBox::Icon IconOf(MsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    int bit;
    QMessageBox::StandardButton standard;
    int result;
};

// Read in both directions: RunBox adds a Qt button for each bit that is set, then finds the
// pressed button here again to get its result. A bit without a row is ignored.
constexpr ButtonSpec kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

// The box itself: the application's title as caption, the text as plain text.
int RunBox(const std::string& text, QMessageBox::Icon icon, int buttons) {
    // Widgets need a QApplication. Without one the text goes to stderr and the answer follows from
    // the mask: mbOKCancel gives mrOk, mbYesNo gives mrCancel.
    if (QApplication::instance() == nullptr) {
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle().c_str(), text.c_str());
        return (buttons & mbOK) != 0 ? mrOk : mrCancel;
    }
    QMessageBox box(icon, ToScreen(ApplicationTitle()), ToScreen(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("veilMessageBox"));
    for (const ButtonSpec& spec : kButtons) {
        if ((buttons & spec.bit) != 0)
            box.addButton(spec.standard);
    }
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    box.exec();
    // When no button was clicked this is NoButton, which matches no row, so the search ends in
    // mrCancel.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonSpec& spec : kButtons) {
        if (spec.standard == pressed)
            return spec.result;
    }
    return mrCancel;
}

}  // namespace

void MessageBoxes::ShowMessage(const std::string& text) {
    RunBox(text, QMessageBox::NoIcon, mbOK);
}

int MessageBoxes::MessageDlg(const std::string& text, MsgDlgType type, int buttons) {
    return RunBox(text, IconOf(type), buttons);
}

void MessageBoxes::ShowError(const std::string& text) {
    RunBox(text, QMessageBox::Critical, mbOK);
}

MessageBoxes& Boxes() {
    static MessageBoxes real;
    MessageBoxes* installed = Installed();
    return installed != nullptr ? *installed : real;
}

void SetMessageBoxes(MessageBoxes* boxes) {
    // Just the pointer is kept, so the object must stay alive until another one or nullptr is
    // installed.
    Installed() = boxes;
}

}  // namespace veil::platform
