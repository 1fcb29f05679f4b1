#include "app/fBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/directoryList.h"
#include "app/formHelpers.h"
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
    Label1 = PlainLabel(this, "Label1", "Choose the folder:");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label3 = PlainLabel(this, "Label3", "");
    Label3->setWordWrap(true);
    DirectoryListBox1 = Named(new TDirectoryListBox(this), "DirectoryListBox1");
    Label2 = PlainLabel(this, "Label2", "Current disk:");
    DriveComboBox1 = Named(new TDriveComboBox(this), "DriveComboBox1");
    Button1 = Named(new QPushButton(ToScreen("Ok"), this), "Button1");
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(ToScreen("Cancel"), this), "Button2");
    Button2->setAutoDefault(false);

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

    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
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

void TfolderBrowser::reject() {
    done(platform::mrCancel);
}

void TfolderBrowser::formLocalize() {
    localisation::LocalizeDialog(
        *this, "fbrow", {{"l1", Label1}, {"l2", Label2}, {"b1", Button1}, {"b2", Button2}});
}

}  // namespace veil::app
