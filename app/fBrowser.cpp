/*
 * Lets the user pick a folder in a fixed-size dialog with a folder list, a drive box and two
 * buttons. The constructor builds and wires the controls, then FormCreate sets the translated
 * texts once. The buttons only end the dialog with a result; the chosen folder stays in
 * DirectoryListBox1, where a caller can read it with Directory().
 */
#include "app/fBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/directoryList.h"
#include "app/formParts.h"
#include "app/toolParts.h"
#include "localisation/dialog_texts.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"

namespace veil::app {

using platform::Guarded;
using platform::ToScreen;

TfolderBrowser::TfolderBrowser() : QDialog(nullptr) {
    setObjectName(QStringLiteral("folderBrowser"));
    setWindowTitle(ToScreen("Folders browser"));
    setFixedSize(329, 406);
    Label1 = form::BoldLabel(this, "Label1", "Choose the folder:");
    Label3 = form::Label(this, "Label3", "");
    Label3->setWordWrap(true);
    DirectoryListBox1 = Named(new TDirectoryListBox(this), "DirectoryListBox1");
    Label2 = form::Label(this, "Label2", "Current disk:");
    DriveComboBox1 = Named(new TDriveComboBox(this), "DriveComboBox1");
    Button1 = form::Button(this, "Button1", "Ok");
    Button1->setDefault(true);
    Button2 = form::Button(this, "Button2", "Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label3);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(Label2);
    layout->addWidget(DriveComboBox1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    OnClick(Button1, this, &TfolderBrowser::Button1Click);
    OnClick(Button2, this, &TfolderBrowser::Button2Click);
    // The labels and buttons must exist by now, since formLocalize passes their pointers on.
    Guarded([this] { FormCreate(); });
}

TfolderBrowser::~TfolderBrowser() = default;

void TfolderBrowser::FormCreate() {
    formLocalize();
}

void TfolderBrowser::Button1Click() {
    done(platform::mrOk);
}

void TfolderBrowser::Button2Click() {
    done(platform::mrCancel);
}

// Esc and the close box come here; QDialog's own reject would end with 0 instead of mrCancel.
void TfolderBrowser::reject() {
    done(platform::mrCancel);
}

void TfolderBrowser::formLocalize() {
    // Label3 is not in the list, since its text is set by the caller.
    localisation::LocalizeDialog(
        *this, "fbrow", {{"l1", Label1}, {"l2", Label2}, {"b1", Button1}, {"b2", Button2}});
}

}  // namespace veil::app
